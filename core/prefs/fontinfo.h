// Kernel-internal part of the font table: the import font scale the "kiv"
// receiver reports.

#pragma once

double fontinfo_getimportscale(void);
