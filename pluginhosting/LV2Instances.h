/*
    Every LV2 instance the toolkit makes (through its bundled lilv) passes
    through here, linked in front of lilv's instantiate and free
    (cmake/kiv_kernel.cmake):
    - the plug-in's library is opened first with its own symbols first
      (system/ownsymbols.h), so a plug-in helper named like a kernel export
      runs the plug-in's own code;
    - an instance is activated and deactivated before it is cleaned up when
      no one activated it, and deactivated when it is dropped while active:
      plug-ins that set up in activate and tear down in cleanup crash when
      cleaned up untouched, which the toolkit does to instances it replaces;
    - an instance never activated is handed over to the toolkit's request for
      the same one (same processor and rate, a largest block that fits)
      instead of being made twice, so a processor first prepared at the rate
      it was made at has one instance.
    Main thread; the audio path (run, connect_port) is the plug-in's own, and
    the callbacks it keeps (log, work scheduling) are pointed at a new host
    object only before the instance is first activated.
*/

#pragma once

// No declarations: the linker routes lilv_plugin_instantiate and
// lilv_instance_free to this module.
