// A plain LV2 host on Debian's lilv, for the tests alone: it runs one plug-in
// on an input at a given block size, the way the wrapper's tests run the
// wrapper, so their outputs can be compared sample for sample. It gives the
// plug-in what a plain host gives (URID map and unmap, block-length options,
// a worker run at once, a log) and nothing of the wrapper's.
//
//   kiv_lv2host URI RATE BLOCK IN OUT [SYMBOL VALUE]...
//
// IN holds the input channels one after another as 32-bit floats, as many
// channels as the plug-in has audio inputs; OUT gets the output channels the
// same way, for the frames of every whole block. Exit status 0 when it ran.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// g_names is the way back from g_ids: the name of id n is g_names[n - 1]. The two must grow
// together, and 0 is never given out because LV2 keeps it for "no id".
std::map<std::string, LV2_URID> g_ids;
std::vector<std::string> g_names;

LV2_URID map_uri(LV2_URID_Map_Handle, const char *uri)
{
    // The size is read before the push, so the first URI gets 1 and the second 2. A URI seen
    // before keeps its entry, since emplace leaves an existing key alone.
    auto [it, added] = g_ids.emplace(uri, (LV2_URID)g_names.size() + 1);
    if (added)
        g_names.push_back(uri);
    return it->second;
}

const char *unmap_uri(LV2_URID_Unmap_Handle, LV2_URID id)
{
    return id >= 1 && id <= g_names.size() ? g_names[id - 1].c_str() : nullptr;
}

int log_vprintf(LV2_Log_Handle, LV2_URID, const char *fmt, va_list ap)
{
    return std::vfprintf(stderr, fmt, ap);
}

int log_printf(LV2_Log_Handle h, LV2_URID type, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = log_vprintf(h, type, fmt, ap);
    va_end(ap);
    return n;
}

// The worker runs each job at once; its responses wait for the end of the
// block, as a threaded worker's would at the earliest.
struct Worker {
    // Both stay null until the plug-in is instantiated, and iface stays null after that when the
    // plug-in has no worker interface.
    const LV2_Worker_Interface *iface = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<std::vector<char>> responses;
};

// Copies the bytes, because the plug-in may reuse its buffer once this returns while the response
// waits until after run.
LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void *data)
{
    const char *d = static_cast<const char *>(data);
    static_cast<Worker *>(h)->responses.emplace_back(d, d + size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, uint32_t size, const void *data)
{
    auto *w = static_cast<Worker *>(h);
    // A job scheduled while the plug-in is still being instantiated is refused here, as iface is
    // not yet filled in.
    if (!w->iface || !w->iface->work)
        return LV2_WORKER_ERR_UNKNOWN;
    // The job runs on the caller's thread, inside run itself; w goes along as the handle that
    // respond casts back.
    return w->iface->work(w->handle, respond, w, size, data);
}

std::vector<float> read_floats(const char *file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes after the last whole float are dropped: 10 bytes give 2 floats. A file that can't be
    // opened reads as empty.
    std::vector<float> v(s.size() / 4);
    std::memcpy(v.data(), s.data(), v.size() * 4);
    return v;
}

}  // namespace

int main(int argc, char **argv)
{
    // The program name and five fixed arguments make 6, and the rest must come in pairs: 8 is one
    // control, 7 is refused.
    if (argc < 6 || (argc - 6) % 2 != 0) {
        std::fprintf(stderr, "usage: kiv_lv2host URI RATE BLOCK IN OUT [SYMBOL VALUE]...\n");
        return 2;
    }
    const double rate = std::atof(argv[2]);
    const int32_t block = std::atoi(argv[3]);
    LilvWorld *world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode *uri = lilv_new_uri(world, argv[1]);
    const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (!plugin || block <= 0) {
        std::fprintf(stderr, "kiv_lv2host: no plug-in %s\n", argv[1]);
        return 1;
    }

    // The plug-in gets pointers to these structures and to the option values, so they have to live
    // in main until the instance is freed.
    LV2_URID_Map map{nullptr, map_uri};
    LV2_URID_Unmap unmap{nullptr, unmap_uri};
    LV2_Log_Log log{nullptr, log_printf, log_vprintf};
    Worker worker;
    LV2_Worker_Schedule sched{&worker, schedule};
    const int32_t minBlock = 0, maxBlock = block, sequenceSize = 8192;
    const LV2_URID intType = map_uri(nullptr, LV2_ATOM__Int);
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__minBlockLength), 4, intType,
         &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__maxBlockLength), 4, intType,
         &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map_uri(nullptr, LV2_BUF_SIZE__sequenceSize), 4, intType,
         &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // boundedBlockLength carries no data; its presence is the promise, kept because every run gets
    // exactly maxBlock frames.
    const LV2_Feature fMap{LV2_URID__map, &map}, fUnmap{LV2_URID__unmap, &unmap},
        fLog{LV2_LOG__log, &log}, fSched{LV2_WORKER__schedule, &sched},
        fOptions{LV2_OPTIONS__options, (void *)options},
        fBounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature *features[] = {&fMap, &fUnmap, &fLog, &fSched, &fOptions, &fBounded, nullptr};

    LilvInstance *instance = lilv_plugin_instantiate(plugin, rate, features);
    if (!instance) {
        std::fprintf(stderr, "kiv_lv2host: %s did not instantiate\n", argv[1]);
        return 1;
    }
    worker.handle = lilv_instance_get_handle(instance);
    worker.iface = static_cast<const LV2_Worker_Interface *>(
        lilv_instance_get_extension_data(instance, LV2_WORKER__interface));

    LilvNode *audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode *control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode *input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode *atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode *cv = lilv_new_uri(world, LV2_CORE__CVPort);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized once, before any port is connected: control ports keep addresses into values, so it
    // must not grow afterwards.
    std::vector<float> defaults(ports), values(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    // These outer vectors may grow while ports are being connected, since moving an inner vector
    // keeps its heap buffer and so the address a port holds.
    std::vector<std::vector<float>> ins, outs, cvs;
    // 64-bit elements give the 8-byte alignment atoms need; 8192 bytes are 1024 of them.
    std::vector<std::vector<uint64_t>> atoms;
    const LV2_URID sequenceType = map_uri(nullptr, LV2_ATOM__Sequence);
    const LV2_URID chunkType = map_uri(nullptr, LV2_ATOM__Chunk);
    std::vector<uint32_t> atomInputs, atomOutputs;
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, i);
        const bool in = lilv_port_is_a(plugin, port, input);
        if (lilv_port_is_a(plugin, port, control)) {
            // lilv gives NaN for a port without a default. Control outputs get a slot here too, as
            // the plug-in needs somewhere to write.
            values[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            // Symbols sit at 6, 8, 10 and so on, each followed by its value. The last of a
            // repeated symbol wins, and one that matches no control port has no effect.
            for (int a = 6; a + 1 < argc; a += 2)
                if (!std::strcmp(argv[a], lilv_node_as_string(lilv_port_get_symbol(plugin, port))))
                    values[i] = (float)std::atof(argv[a + 1]);
            lilv_instance_connect_port(instance, i, &values[i]);
        } else if (lilv_port_is_a(plugin, port, audio)) {
            auto &buffers = in ? ins : outs;
            buffers.emplace_back((size_t)block);
            lilv_instance_connect_port(instance, i, buffers.back().data());
        } else if (lilv_port_is_a(plugin, port, atom)) {
            atoms.emplace_back(sequenceSize / 8);
            (in ? atomInputs : atomOutputs).push_back((uint32_t)atoms.size() - 1);
            lilv_instance_connect_port(instance, i, atoms.back().data());
        } else if (lilv_port_is_a(plugin, port, cv)) {
            // The host never fills this buffer, so a CV input starts as zeros.
            cvs.emplace_back((size_t)block);
            lilv_instance_connect_port(instance, i, cvs.back().data());
        } else
            lilv_instance_connect_port(instance, i, nullptr);
    }

    const std::vector<float> inData = read_floats(argv[4]);
    const size_t frames = ins.empty() ? 0 : inData.size() / ins.size();
    // Rounds down to whole blocks: 22050 frames at 64 give 344 blocks, 22016 frames, and the last
    // 34 are not run.
    const size_t whole = frames / (size_t)block * (size_t)block;
    std::vector<float> outData(outs.size() * whole);
    lilv_instance_activate(instance);
    for (size_t at = 0; at < whole; at += (size_t)block) {
        // Input channels lie frames apart in inData, but output channels lie whole apart in
        // outData.
        for (size_t c = 0; c < ins.size(); ++c)
            std::memcpy(ins[c].data(), &inData[c * frames + at], (size_t)block * 4);
        // An empty sequence: its size counts the body header alone, with no events behind it.
        for (uint32_t a : atomInputs) {
            auto *seq = reinterpret_cast<LV2_Atom_Sequence *>(atoms[a].data());
            seq->atom = {sizeof(LV2_Atom_Sequence_Body), sequenceType};
            seq->body = {0, 0};
        }
        // An output's header tells the plug-in the room it has, 8192 - 8 = 8184 bytes. The plug-in
        // writes its own header over it, so it is set again before each block.
        for (uint32_t a : atomOutputs) {
            auto *seq = reinterpret_cast<LV2_Atom *>(atoms[a].data());
            *seq = {(uint32_t)(sequenceSize - sizeof(LV2_Atom)), chunkType};
        }
        lilv_instance_run(instance, (uint32_t)block);
        if (worker.iface && worker.iface->work_response)
            for (const std::vector<char> &r : worker.responses)
                worker.iface->work_response(worker.handle, (uint32_t)r.size(), r.data());
        worker.responses.clear();
        // Comes after the responses, and in every block, even one that had none.
        if (worker.iface && worker.iface->end_run)
            worker.iface->end_run(worker.handle);
        for (size_t c = 0; c < outs.size(); ++c)
            std::memcpy(&outData[c * whole + at], outs[c].data(), (size_t)block * 4);
    }
    // The instance goes before the world, which owns the plug-in's description.
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);

    std::ofstream(argv[5], std::ios::binary)
        .write(reinterpret_cast<const char *>(outData.data()), (std::streamsize)outData.size() * 4);
    for (LilvNode *n : {uri, audio, control, input, atom, cv})
        lilv_node_free(n);
    lilv_world_free(world);
    return 0;
}
