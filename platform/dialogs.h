// SPDX-License-Identifier: MIT
#pragma once

#include "font.h"

#include <QColor>
#include <QString>

#include <string>
#include <vector>

class QDialog;
class Dialogs;

enum class TMsgDlgType { Warning, Error, Information, Confirmation };
enum class TModalResult { None, Ok, Cancel, Yes, No };

// A modal message dialog: what it says and which buttons it offers.
struct TMessage
{
    QString caption;
    QString text;
    TMsgDlgType type = TMsgDlgType::Information;
    std::vector<TModalResult> buttons;
    TModalResult defaultButton = TModalResult::None;
    TModalResult escapeButton = TModalResult::None;
};

// An open or save dialog. It keeps the file name and the filter entry last chosen, and
// offers them again the next time.
class TFileDialog
{
public:
    enum class Kind { Open, Save };
    struct Options
    {
        bool pathMustExist = false;
        bool fileMustExist = false;
        bool overwritePrompt = false;
    };

    TFileDialog(Dialogs &dialogs, Kind kind, QString filter, Options options);

    // True when the user confirmed; FileName() then holds the path as chosen.
    bool Execute();

    Kind kind() const { return m_kind; }
    // Entries "description|pattern", separated by "|".
    const QString &filter() const { return m_filter; }
    Options options() const { return m_options; }

    const std::string &FileName() const { return m_fileName; }
    void SetFileName(std::string fileName) { m_fileName = std::move(fileName); }
    // One-based, as the entries are counted.
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index) { m_filterIndex = index; }

private:
    Dialogs &m_dialogs;
    Kind m_kind;
    QString m_filter;
    Options m_options;
    std::string m_fileName;
    int m_filterIndex = 1;
};

// The font dialog; it opens on its own font, the one last confirmed in it.
class TFontDialog
{
public:
    explicit TFontDialog(Dialogs &dialogs);
    bool Execute();

    TFont Font;
    // Strike-out, underline and colour are offered; sizes are not limited.
    bool ShowEffects = true;

private:
    Dialogs &m_dialogs;
};

// The colour dialog; it opens on its own colour, the one last confirmed in it.
class TColorDialog
{
public:
    explicit TColorDialog(Dialogs &dialogs);
    bool Execute();

    QColor Color = Qt::black;

private:
    Dialogs &m_dialogs;
};

// Every dialog the program shows goes through here, so that tests can answer them.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    virtual bool ExecuteFileDialog(TFileDialog &dialog) = 0;
    virtual bool ExecuteFontDialog(TFontDialog &dialog) = 0;
    virtual bool ExecuteColorDialog(TColorDialog &dialog) = 0;
    virtual TModalResult ShowMessage(const TMessage &message) = 0;
    virtual void ShowModal(QDialog &dialog) = 0;
};

// A message dialog captioned after its type ("Warning", "Error", ...); the first button
// is the default one unless another is named, and Esc answers Cancel where it is offered.
TModalResult MessageDlg(Dialogs &dialogs,
                        const QString &text,
                        TMsgDlgType type,
                        std::vector<TModalResult> buttons,
                        TModalResult defaultButton = TModalResult::None);
