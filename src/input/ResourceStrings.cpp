/*
 * Looks up display texts by key in a table built into the program. ResourceStrings::get takes the
 * table from bundle, which finds it by name once and keeps the reference; an unknown name or key
 * throws MissingResourceException instead of yielding an empty text.
 */
#include "input/ResourceStrings.h"

#include <map>

namespace zarnv2 {

namespace {

using Bundle = std::map<std::string, std::string>;

// The program ships one bundle, built in; its texts are in English.
const Bundle& lookUpBundle(const std::string& name) {
    // Static, so the references handed out stay valid after the call returns.
    static const std::map<std::string, Bundle> bundles = {
        {"messages",
         {
             {"CHECKING", "Checking for a new version"},
             {"NO_NEW_VERSION", "You have the latest version."},
             {"NO_CHECK_VERSION", "Unable to check for a new version."},
             {"NEW_VERSION", "A new version of Plexo is available:"},
             {"VISIT_SITE_FOR_DETAILS", "Visit the Plexo web site for details"},
             {"PLEXO_NEW_VERSION", "Plexo - New Version"},
         }},
    };
    const auto it = bundles.find(name);
    if (it == bundles.end()) {
        throw MissingResourceException("Can't find bundle for base name " + name + ", locale en");
    }
    return it->second;
}

const Bundle& bundle() {
    // If the lookup throws, the static stays uninitialised and the next call tries again.
    static const Bundle& b = lookUpBundle(ResourceStrings::thefile);
    return b;
}

}  // namespace

std::string ResourceStrings::get(const std::string& key) {
    const Bundle& b = bundle();
    const auto it = b.find(key);
    if (it == b.end()) throw MissingResourceException("Can't find resource for bundle messages, key " + key);
    return it->second;
}

}  // namespace zarnv2
