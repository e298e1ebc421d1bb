// Kernel-internal part of the system information: the name of the install
// tree's folder, which the path code may show as the application's bundle.

#pragma once

const char *sysinfo_getbundlename(void);
