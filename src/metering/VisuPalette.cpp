#include "metering/VisuPalette.h"

#include "osal/ProgramPaths.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace halmora
{
namespace
{
constexpr int32_t kPaletteLineLimit = 256;
constexpr size_t kPalettePathLimit = 260;

bool PaletteStepValid(float step) { return step >= 0.1f && step <= 10.0f; }

// The next line of at most 256 characters (a longer one is read in pieces, as a fixed buffer
// would); false at the end of the text.
bool PaletteLine(std::istream& in, std::string* line)
{
    line->clear();
    int c = 0;
    while (line->size() < kPaletteLineLimit - 1 && (c = in.get()) != EOF && c != '\n')
        line->push_back(static_cast<char>(c));
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return !(line->empty() && c == EOF);
}
} // namespace

bool VisuReadPalette(const std::string& text, uint32_t* colours, int32_t count, float step)
{
    if (!colours || count <= 0 || !PaletteStepValid(step))
        return false;
    std::fill(colours, colours + count, 0u);
    std::istringstream in(text);
    std::string line;
    int32_t previous = -1; // the entry of the previous line
    uint32_t last = 0;
    int32_t i = 0;
    for (;; ++i)
    {
        const auto c = static_cast<int32_t>(static_cast<float>(i) * step);
        if (c >= count)
            break;
        if (!PaletteLine(in, &line) || line.empty())
            break;
        int red = 0, green = 0, blue = 0;
        std::sscanf(line.c_str(), "%d %d %d", &red, &green, &blue);
        last = VisuRgb(static_cast<uint32_t>(red), static_cast<uint32_t>(green), static_cast<uint32_t>(blue));
        for (int32_t k = previous + 1; k <= c; ++k)
            colours[k] = last;
        previous = std::max(previous, c);
    }
    if (previous >= 0 && previous < count - 1)
        for (;; ++i)
        {
            const auto c = static_cast<int32_t>(static_cast<float>(i) * step);
            if (c > count - 1)
                break;
            colours[c] = last;
            if (c == count - 1)
                break;
        }
    return true;
}

bool VisuLoadPalette(const char* name, uint32_t* colours, int32_t count, float step, const char* extension)
{
    if (!name || !*name || !colours || count <= 0 || !PaletteStepValid(step))
        return false;
    std::string path = GetUserContentPathString("Visualization/").GetString();
    const std::string file = std::string(name) + "." + (extension && *extension ? extension : "pal");
    path += file;
    std::ifstream in;
    if (path.size() < kPalettePathLimit)
        in.open(path, std::ios::binary);
    if (!in)
    {
        for (int32_t i = 0; i < count; ++i)
            colours[i] = static_cast<uint32_t>(std::min(i, 255)) * 0x010101u;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return VisuReadPalette(text.str(), colours, count, step);
}

uint32_t VisuBlendColour(float t, uint32_t from, uint32_t to)
{
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 24; shift += 8)
    {
        const auto a = static_cast<float>((from >> shift) & 0xFF);
        const auto b = static_cast<float>((to >> shift) & 0xFF);
        out |= (static_cast<uint32_t>(static_cast<int32_t>(a + (b - a) * t)) & 0xFF) << shift;
    }
    return out;
}

uint32_t VisuGreyRamp(float t) { return VisuBlendColour(t, 0xB5B5B5, 0xDEDEDE); }
} // namespace halmora
