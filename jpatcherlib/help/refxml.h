// The reference texts of the "kiv" receiver: "refxmlforobject" answers a
// class's reference page as text with its picture, and "htmlforxmldoc" a
// reference page, vignette or tutorial turned into HTML. Main thread.
#pragma once

// Puts the two messages' handlers in place; called once at start-up.
void refxml_sethandlers(void);
