#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "app/user_dialogs.h"
#include "core/data/jex_data.h"

namespace velinta::test {

// Shows `window` and waits until it is active, so that key presses reach it.
inline bool ShowActive(QWidget &window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Answers the window's questions from a script and records what was asked.
class TFakeDialogs : public TUserDialogs {
public:
    std::deque<TSaveAnswer> Answers;
    int QuestionsAsked = 0;
    std::optional<QString> OpenName;
    int OpenShown = 0;
    TFileDialogSetup LastOpen;
    std::optional<QString> SaveName;
    int SaveShown = 0;
    TFileDialogSetup LastSave;
    QStringList Errors;
    QList<QWidget *> ErrorParents;
    // Runs while an error is "on screen" (before ShowError returns).
    std::function<void(const QString &)> OnError;
    // Answers the print dialog: sets the printer up and says whether to print.
    std::function<bool(QPrinter &)> OnPrint;
    int PrintShown = 0;
    // The export's options: what was shown last, how often, and the answer (nothing: "ОК" with
    // the choice as shown).
    int ExportOptionsShown = 0;
    TExportChoice LastExportChoice;
    bool LastExportDated = false;
    bool ExportOptionsAccepted = true;
    std::optional<TExportChoice> ExportAnswer;

    TSaveAnswer AskSaveChanges(QWidget *) override {
        ++QuestionsAsked;
        if (Answers.empty()) return TSaveAnswer::Cancel;
        const TSaveAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::optional<QString> ExecuteOpen(QWidget *, const TFileDialogSetup &dialog) override {
        ++OpenShown;
        LastOpen = dialog;
        return OpenName;
    }
    std::optional<QString> ExecuteSave(QWidget *, const TFileDialogSetup &dialog) override {
        ++SaveShown;
        LastSave = dialog;
        return SaveName;
    }
    void ShowError(QWidget *parent, const QString &message) override {
        Errors << message;
        ErrorParents << parent;
        if (OnError) OnError(message);
    }
    bool ExecutePrint(QWidget *, QPrinter &printer) override {
        ++PrintShown;
        return OnPrint && OnPrint(printer);
    }
    bool ExecuteExportOptions(QWidget *, TExportChoice &choice, bool dated) override {
        ++ExportOptionsShown;
        LastExportChoice = choice;
        LastExportDated = dated;
        if (ExportOptionsAccepted && ExportAnswer) choice = *ExportAnswer;
        return ExportOptionsAccepted;
    }
};

// A JEX file: 98-byte header (duration, BCD start) and 5-byte records of a
// 12-bit channel 1 code and an 8-bit channel 2 code.
inline void WriteJex(const std::string &path, const std::vector<std::uint16_t> &codes1,
                     const std::vector<std::uint8_t> &codes2, std::uint8_t day = 0x24) {
    std::vector<std::uint8_t> bytes(98, 0);
    const std::size_t n = codes1.size();
    bytes[4] = static_cast<std::uint8_t>(n & 0xFF);
    bytes[5] = static_cast<std::uint8_t>(n >> 8 & 0xFF);
    // 09:15:30 on <day>.12.2023
    const std::uint8_t start[] = {0x30, 0x15, 0x09, day, 0x12, 0x23};
    for (int i = 0; i < 6; ++i) bytes[7 + static_cast<std::size_t>(i)] = start[i];
    for (std::size_t i = 0; i < n; ++i) {
        bytes.push_back(static_cast<std::uint8_t>((codes1[i] >> 8 & 0x0F) << 4));
        bytes.push_back(static_cast<std::uint8_t>(codes1[i] & 0xFF));
        bytes.push_back(i < codes2.size() ? codes2[i] : 0);
        bytes.push_back(0);
        bytes.push_back(0);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An unsaved download as the record holds it after a KVR transfer.
inline std::unique_ptr<TJEXData> UnsavedDownload(std::size_t samples = 10) {
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
    r->Scales = {{0.1f, 1, 10, 100}, {0.1f, 1, 10, 100}, {5}};
    for (std::size_t i = 0; i < samples; ++i) {
        r->da.push_back(45000.0 + static_cast<double>(i) / 86400);
        r->po.push_back(static_cast<float>(i));
        r->po2.push_back(-static_cast<float>(i));
    }
    const std::string image = "KVR image bytes";
    r->Meta.Assign(Bytes(image.begin(), image.end()));
    r->Modified = true;
    r->Filter = "Файлы данных КВР|*.kvr|Все файлы|*.*";
    r->DefaultExt = "kvr";
    return r;
}

}  // namespace velinta::test
