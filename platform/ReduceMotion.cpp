#include "ReduceMotion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace mavelo
{
namespace
{
std::string configDirectory()
{
    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;

    if (const char* home = std::getenv ("HOME"); home != nullptr && home[0] != 0)
        return std::string (home) + "/.config";

    return {};
}

// The whole file when it is a regular file of at most maxBytes (a FIFO would block the caller).
bool readSmallFile (const std::string& path, size_t maxBytes, std::string& contents)
{
    struct stat info {};
    if (path.empty() || ::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode)
        || (size_t) info.st_size > maxBytes)
        return false;

    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;

    contents.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return true;
}

std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of (" \t\r\n");
    return s.substr (first, last - first + 1);
}

// The value of key in [section] of an ini-style file, or false when it is absent.
bool iniValue (const std::string& text, const std::string& section, const std::string& key, std::string& value)
{
    std::string current;
    size_t pos = 0;

    while (pos <= text.size())
    {
        auto end = text.find ('\n', pos);
        if (end == std::string::npos)
            end = text.size();

        const auto line = trimmed (text.substr (pos, end - pos));
        pos = end + 1;

        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;

        if (line.front() == '[' && line.back() == ']')
        {
            current = line.substr (1, line.size() - 2);
            continue;
        }

        const auto eq = line.find ('=');
        if (current == section && eq != std::string::npos && trimmed (line.substr (0, eq)) == key)
        {
            value = trimmed (line.substr (eq + 1));
            return true;
        }
    }

    return false;
}

//==============================================================================
// The dconf user database is a GVDB file: a header whose root pointer leads to a hash table of
// items, each naming a key fragment, its parent item and, for values, a serialised variant.
// Every item is visited and its full name rebuilt from the parent chain, which avoids
// depending on the hash function and stays cheap for the few hundred keys a desktop stores.
class GvdbReader
{
public:
    explicit GvdbReader (const std::string& fileBytes) : data (fileBytes) {}

    // 1 or 0 for a boolean value stored under fullKey, -1 when there is none.
    int findBoolean (const std::string& fullKey) const
    {
        std::uint32_t rootStart = 0, rootEnd = 0;
        if (data.size() < 24 || std::memcmp (data.data(), "GVariant", 8) != 0 || ! read32 (16, rootStart)
            || ! read32 (20, rootEnd) || rootEnd < rootStart || rootEnd > data.size() || rootEnd - rootStart < 8)
            return -1;

        std::uint32_t bloomWords = 0, buckets = 0;
        read32 (rootStart, bloomWords);
        read32 (rootStart + 4, buckets);
        bloomWords &= (1u << 27) - 1;

        const std::uint64_t itemsStart = (std::uint64_t) rootStart + 8 + 4ull * bloomWords + 4ull * buckets;
        if (itemsStart > rootEnd)
            return -1;

        const auto numItems = (std::uint32_t) ((rootEnd - itemsStart) / itemSize);
        table = (std::uint32_t) itemsStart;
        count = numItems;

        for (std::uint32_t i = 0; i < numItems; ++i)
        {
            if (itemType (i) != 'v')
                continue;

            std::string name;
            if (! fullName (i, name) || name != fullKey)
                continue;

            std::uint32_t start = 0, end = 0;
            read32 (itemOffset (i) + 16, start);
            read32 (itemOffset (i) + 20, end);

            // A variant holding a boolean: the byte, a zero, then the type text "b".
            if (end > data.size() || end < start || end - start != 3 || data[start + 1] != 0 || data[start + 2] != 'b')
                return -1;

            return data[start] != 0 ? 1 : 0;
        }

        return -1;
    }

private:
    static constexpr std::uint32_t itemSize = 24;
    static constexpr std::uint32_t noParent = 0xffffffffu;

    const std::string& data;
    mutable std::uint32_t table = 0, count = 0;

    bool read32 (std::uint64_t offset, std::uint32_t& value) const
    {
        if (offset + 4 > data.size())
            return false;
        const auto* b = reinterpret_cast<const unsigned char*> (data.data() + offset);
        value = (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
        return true;
    }

    std::uint64_t itemOffset (std::uint32_t i) const { return (std::uint64_t) table + (std::uint64_t) i * itemSize; }

    char itemType (std::uint32_t i) const { return data[(size_t) itemOffset (i) + 14]; }

    bool fragment (std::uint32_t i, std::string& out, std::uint32_t& parent) const
    {
        std::uint32_t keyStart = 0;
        read32 (itemOffset (i) + 4, parent);
        read32 (itemOffset (i) + 8, keyStart);
        const auto* b = reinterpret_cast<const unsigned char*> (data.data() + itemOffset (i) + 12);
        const std::uint32_t keySize = (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8);

        if ((std::uint64_t) keyStart + keySize > data.size())
            return false;

        out.assign (data, keyStart, keySize);
        return true;
    }

    bool fullName (std::uint32_t i, std::string& name) const
    {
        name.clear();

        for (int depth = 0; depth < 64; ++depth) // a corrupt file may hold a parent cycle
        {
            std::string part;
            std::uint32_t parent = noParent;
            if (! fragment (i, part, parent))
                return false;

            name.insert (0, part);

            if (parent == noParent)
                return true;
            if (parent >= count)
                return false;

            i = parent;
        }

        return false;
    }
};

bool isOff (const std::string& value)
{
    return value == "0" || value == "false" || value == "False" || value == "FALSE" || value == "0.0";
}

bool gnomeAnimationsOff (const std::string& config)
{
    std::string bytes;
    if (! readSmallFile (config + "/dconf/user", 16u << 20, bytes))
        return false;

    return GvdbReader (bytes).findBoolean ("/org/gnome/desktop/interface/enable-animations") == 0;
}

bool gtkAnimationsOff (const std::string& config)
{
    std::string text, value;
    return readSmallFile (config + "/gtk-3.0/settings.ini", 1u << 20, text)
           && iniValue (text, "Settings", "gtk-enable-animations", value) && isOff (value);
}

bool kdeAnimationsOff (const std::string& config)
{
    std::string text, value;
    if (! readSmallFile (config + "/kdeglobals", 1u << 20, text) || ! iniValue (text, "KDE", "AnimationDurationFactor", value))
        return false;

    // A factor of zero ("0", "0.0", "0.00"), read without the locale's decimal separator.
    return ! value.empty() && value[0] == '0' && value.find_first_not_of ("0.") == std::string::npos;
}
} // namespace

bool reduceMotion()
{
    const auto config = configDirectory();
    if (config.empty())
        return false;

    return gnomeAnimationsOff (config) || gtkAnimationsOff (config) || kdeAnimationsOff (config);
}
} // namespace mavelo
