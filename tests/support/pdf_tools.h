#pragma once

// Reading a PDF back with poppler's tools (poppler-utils): its text and its images.

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_process.h"

namespace velinta::test {

// A program on the PATH, or "" when there is none.
inline std::string FindTool(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Whether pdftotext and pdfimages are there; tests that need them skip without.
inline bool HavePdfTools() { return !FindTool("pdftotext").empty() && !FindTool("pdfimages").empty(); }

// The text of the PDF as pdftotext lays it out (-layout: a table's row stays on one line); "" when
// it cannot be read.
inline std::string PdfText(const std::string &pdf) {
    const ProcessResult r = RunProcess({FindTool("pdftotext"), "-layout", pdf, "-"});
    return r.exitCode == 0 ? r.out : std::string();
}

// The images the PDF holds, one line of `pdfimages -list` each; nothing when it cannot be read.
inline std::vector<std::string> PdfImages(const std::string &pdf) {
    const ProcessResult r = RunProcess({FindTool("pdfimages"), "-list", pdf});
    std::vector<std::string> images;
    if (r.exitCode != 0) return {"(unreadable) " + r.err};
    std::istringstream lines(r.out);
    int header = 2;  // the column names and a rule
    for (std::string line; std::getline(lines, line);) {
        if (header-- <= 0) images.push_back(line);
    }
    return images;
}

}  // namespace velinta::test
