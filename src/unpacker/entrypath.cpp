#include "entrypath.h"

#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> parts(std::string_view path)
{
    std::vector<std::string_view> list;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(begin, end - begin);
        if (!part.empty() && part != ".")
            list.push_back(part);
        begin = end + 1;
    }
    return list;
}

} // namespace

std::optional<std::string> folderRelativePath(const std::string &entryPath)
{
    if (entryPath.empty() || entryPath.front() == '/')
        return std::nullopt;
    std::string path;
    for (const std::string_view part : parts(entryPath)) {
        if (part == "..")
            return std::nullopt;
        if (!path.empty())
            path += '/';
        path += part;
    }
    return path;
}

bool linkStaysInside(const std::string &linkPath, const std::string &target)
{
    if (target.empty() || target.front() == '/')
        return false;
    // The link's folder depth: its own name does not count.
    const size_t names = parts(linkPath).size();
    const size_t depth = names > 0 ? names - 1 : 0;
    size_t ups = 0;
    bool named = false;
    for (const std::string_view part : parts(target)) {
        if (part != "..") {
            named = true;
        } else if (named || ++ups > depth) {
            return false;
        }
    }
    return true;
}
