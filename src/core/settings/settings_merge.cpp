#include "core/settings/settings_merge.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace velinta {

namespace {

// This window's value when it changed it during the run, else the file's.
template <typename T>
T Merged(const T &atStart, const T &now, const T &onDisk) {
    return now == atStart ? onDisk : now;
}

bool Contains(const std::vector<std::string> &list, const std::string &name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::optional<std::size_t> IndexOf(const std::vector<std::string> &list, const std::string &name) {
    const auto it = std::find(list.begin(), list.end(), name);
    if (it == list.end()) return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
}

// How many names at the head of Now the window put there during the run. What follows them is
// what is left of the list read at start, in its old order; the head is whatever breaks that
// order (a new name, or an old one opened again and so moved up).
std::size_t AddedDuringRun(const std::vector<std::string> &atStart, const std::vector<std::string> &now) {
    std::size_t head = now.size();
    std::optional<std::size_t> next;  // where the name after the current one stood at start
    while (head > 0) {
        const auto at = IndexOf(atStart, now[head - 1]);
        if (!at || (next && *at >= *next)) break;
        next = at;
        --head;
    }
    return head;
}

}  // namespace

std::vector<std::string> MergeRecentFiles(const std::vector<std::string> &AtStart, const std::vector<std::string> &Now,
                                          const std::vector<std::string> &OnDisk) {
    const std::size_t added = AddedDuringRun(AtStart, Now);
    std::vector<std::string> merged(Now.begin(), Now.begin() + static_cast<std::ptrdiff_t>(added));
    for (const std::string &name : OnDisk) {
        if (merged.size() >= TSettings::kRecentCount) break;
        const bool droppedHere = Contains(AtStart, name) && !Contains(Now, name);
        if (!droppedHere && !Contains(merged, name)) merged.push_back(name);
    }
    if (merged.size() > TSettings::kRecentCount) merged.resize(TSettings::kRecentCount);
    return merged;
}

TSettings MergeSettings(const TSettings &AtStart, const TSettings &Now, const TSettings &OnDisk) {
    TSettings out;
    out.MainFrmLeft = Merged(AtStart.MainFrmLeft, Now.MainFrmLeft, OnDisk.MainFrmLeft);
    out.MainFrmTop = Merged(AtStart.MainFrmTop, Now.MainFrmTop, OnDisk.MainFrmTop);
    out.Downsampling = Merged(AtStart.Downsampling, Now.Downsampling, OnDisk.Downsampling);
    out.Theme = Merged(AtStart.Theme, Now.Theme, OnDisk.Theme);
    out.Viziers = Merged(AtStart.Viziers, Now.Viziers, OnDisk.Viziers);
    for (std::size_t i = 0; i < out.VizierSettings.size(); ++i) {
        const TVizierSettings &s = AtStart.VizierSettings[i];
        const TVizierSettings &n = Now.VizierSettings[i];
        const TVizierSettings &d = OnDisk.VizierSettings[i];
        TVizierSettings &v = out.VizierSettings[i];
        v.Visible = Merged(s.Visible, n.Visible, d.Visible);
        v.Value = Merged(s.Value, n.Value, d.Value);
        v.Color = Merged(s.Color, n.Color, d.Color);
    }
    out.ExtraPorts = OnDisk.ExtraPorts;
    out.RecentFiles = MergeRecentFiles(AtStart.RecentFiles, Now.RecentFiles, OnDisk.RecentFiles);
    out.LastFolder = Merged(AtStart.LastFolder, Now.LastFolder, OnDisk.LastFolder);
    out.ExportHeader = Merged(AtStart.ExportHeader, Now.ExportHeader, OnDisk.ExportHeader);
    out.ExportTime = Merged(AtStart.ExportTime, Now.ExportTime, OnDisk.ExportTime);
    out.ExportRange = Merged(AtStart.ExportRange, Now.ExportRange, OnDisk.ExportRange);
    return out;
}

TSettings SaveMergedSettings(const std::string &FileName, const TSettings &AtStart, const TSettings &Now) {
    TSettings onDisk;
    onDisk.LoadFromFile(FileName);
    const TSettings merged = MergeSettings(AtStart, Now, onDisk);
    merged.SaveToFile(FileName);
    return merged;
}

}  // namespace velinta
