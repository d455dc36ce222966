/*
 * Builds read-out texts from channel names and values, and shortens a read-out to a pixel budget.
 * Join glues the kept parts with the separator and Full keeps them all. FitReadout removes one
 * part at a time in rank order and measures each candidate with the caller's textWidth until one
 * fits.
 */
#include "core/viewer/readout_text.h"

#include <algorithm>
#include <numeric>

#include "core/common/delphi_format.h"

namespace velinta {

namespace {

// kept needs one entry per part; a part that is not kept leaves no separator behind.
std::string Join(const TReadoutText &r, const std::vector<bool> &kept) {
    std::string out;
    bool first = true;
    for (std::size_t i = 0; i < r.Parts.size(); ++i) {
        if (!kept[i]) continue;
        if (!first) out += r.Separator;
        out += r.Parts[i].Text;
        first = false;
    }
    return out;
}

}  // namespace

std::string TReadoutText::Full() const { return Join(*this, std::vector<bool>(Parts.size(), true)); }

std::string ChannelUnit(std::string_view channelName) {
    // The last '[' counts, and the unit runs to the first ']' after it: "A [x] [В]" gives "В".
    const std::size_t open = channelName.rfind('[');
    if (open == std::string_view::npos) return {};
    const std::size_t close = channelName.find(']', open);
    if (close == std::string_view::npos) return {};
    return std::string(channelName.substr(open + 1, close - open - 1));
}

std::string ChannelShortName(std::string_view channelName) {
    // Without a '[' rfind gives npos and substr keeps the whole name.
    std::string_view name = channelName.substr(0, channelName.rfind('['));
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && space(name.back())) name.remove_suffix(1);
    while (!name.empty() && space(name.front())) name.remove_prefix(1);
    return name.empty() ? std::string("U") : std::string(name);
}

std::string ChannelValueText(double value, std::string_view channelName, char decimalSeparator) {
    std::string text = FormatFixed2(value, decimalSeparator);
    const std::string unit = ChannelUnit(channelName);
    if (!unit.empty()) text += " " + unit;
    return text;
}

std::string FitReadout(const TReadoutText &readout, double budgetPx, const TTextWidth &textWidth) {
    std::vector<bool> kept(readout.Parts.size(), true);
    std::string text = Join(readout, kept);
    if (textWidth(text) <= budgetPx) return text;
    // The order in which parts go: highest rank first, the later of equals first.
    std::vector<std::size_t> order(readout.Parts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int ra = readout.Parts[a].Rank;
        const int rb = readout.Parts[b].Rank;
        return ra != rb ? ra > rb : a > b;
    });
    const std::string more = std::string(" ") + kReadoutMore;
    // The loop stops one part short, so the last part in removal order is never removed alone;
    // when even it with " …" is too wide, only "…" is returned.
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        kept[order[k]] = false;
        text = Join(readout, kept) + more;
        if (textWidth(text) <= budgetPx) return text;
    }
    return kReadoutMore;
}

}  // namespace velinta
