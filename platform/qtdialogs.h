// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs.h"

#include <map>
#include <memory>

class QFileDialog;

// The dialogs as the user sees them: Qt's own widget dialogs and message boxes.
class QtDialogs final : public Dialogs
{
public:
    QtDialogs();
    ~QtDialogs() override;

    bool ExecuteFileDialog(TFileDialog &dialog) override;
    bool ExecuteFontDialog(TFontDialog &dialog) override;
    bool ExecuteColorDialog(TColorDialog &dialog) override;
    TModalResult ShowMessage(const TMessage &message) override;
    void ShowModal(QDialog &dialog) override;

private:
    QFileDialog &fileDialogFor(const TFileDialog &dialog);

    // One long-lived dialog each, so that each keeps its folder and choices.
    std::map<const TFileDialog *, std::unique_ptr<QFileDialog>> m_fileDialogs;
};

// Qt's name filters for a filter of "description|pattern" entries.
QStringList NameFilters(const QString &filter);
