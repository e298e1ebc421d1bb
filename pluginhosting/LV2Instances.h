/*
    Every LV2 instance the toolkit makes (through its bundled lilv) passes
    through here, linked in front of lilv's instantiate (cmake/kiv_kernel.cmake):
    - the plug-in's library is opened first with its own symbols first
      (system/ownsymbols.h), so a plug-in helper named like a kernel export
      runs the plug-in's own code;
    - an instance is activated and deactivated before it is cleaned up when
      no one activated it, and deactivated when it is dropped while active:
      plug-ins that set up in activate and tear down in cleanup crash when
      cleaned up untouched, which the toolkit does to instances it replaces.
    Main thread; the audio path (run, connect_port) is the plug-in's own.
*/

#pragma once

// No declarations: the linker routes lilv_plugin_instantiate to this module.
