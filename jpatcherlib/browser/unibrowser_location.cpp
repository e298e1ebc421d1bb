// Addresses of the documentation and file browser windows: see
// unibrowser_location.h.

#include "jpatcherlib/browser/unibrowser_location.h"

#include <cstring>

namespace unibrowser {

namespace {
const char kWeb[] = "http://", kSecureWeb[] = "https://";
// Counts the "#" too, since with_port cuts the tail from the "#" itself.
const size_t kFragmentMax = 511;
}  // namespace

Request request_for(const std::string &base, const char *location)
{
    if (!location)
        return {base, true};
    // Tested after null, because this line reads the first character.
    if (!*location)
        return {base, false};
    if (!strncmp(location, kWeb, sizeof kWeb - 1) ||
        !strncmp(location, kSecureWeb, sizeof kSecureWeb - 1))
        return {location, true};
    // The whole text is compared, so "#browse/x" still navigates.
    return {base + location, strcmp(location, "#browse") != 0};
}

std::string with_port(const std::string &address, long port)
{
    const size_t hash = address.rfind('#');
    const std::string head = hash == std::string::npos ? address : address.substr(0, hash);
    const std::string tail =
        hash == std::string::npos ? std::string() : address.substr(hash, kFragmentMax);
    return head + "?port=" + std::to_string(port) + tail;
}

Target target_for(const std::string &base, const std::string &location)
{
    // With an empty base this matches any location, and both parts are the location unchanged. An
    // empty location under a non-empty base falls through and yields the base page.
    if (location.compare(0, base.size(), base) == 0)
        return {location, location.substr(base.size())};
    return {base + location, location};
}

std::string release_notes(const std::string &host, long version)
{
    std::string address = host;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    // Four bits per field: 0x812 gives "version_8_1_2.html", and bits above 11 are dropped.
    return address + "/support/version_" + std::to_string((version >> 8) & 15) + "_" +
           std::to_string((version >> 4) & 15) + "_" + std::to_string(version & 15) + ".html";
}

}  // namespace unibrowser
