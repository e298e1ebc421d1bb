// Between the project object and the unpacking of zipped projects: whether
// a project being read may run its open actions now (not while it arrives
// from an archive, whose actions wait for the user's leave).

#pragma once

bool project_openactions_allowed();
