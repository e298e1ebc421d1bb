// Stand-ins for the parameter hub and the audio-control object until the
// parameter system and audio hosting exist. They answer the messages and
// attributes the toolbar items rely on, from the patcher they were made for.
// Registered in "nobox" by parameter_init. Main thread.

#pragma once

// "parameterhub" (patcher): answers "getembedsnapshotstate" with the
// patcher's "embedsnapshot", sets it on "setembedsnapshotstate" (long) and
// tells its clients "updateembedsnapshotstate" whenever it changes.
// "mixerpatcherowner" (patcher): the patcher's audio control, kept by the
// patcher under "##mixerpatcherowner##" and freed with it; attributes
// "started", "exclusivepatcher", "uniquename"; the command "audiopower"
// (long) starts or stops the patcher's audio.
void parameter_standins_init(void);
