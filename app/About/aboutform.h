// SPDX-License-Identifier: MIT
#pragma once

#include "centring.h"

#include <QDialog>

class Dialogs;
class QFrame;
class QLabel;
class QPushButton;

// The About box: the program's picture, its maker's name and addresses. It has no
// behaviour of its own beyond closing.
class TAboutForm : public Centred<QDialog>
{
    Q_OBJECT

public:
    explicit TAboutForm(Dialogs &dialogs, QWidget *parent = nullptr);

    // Shows the box and returns once it is closed; the main window takes no input meanwhile.
    void ShowModal();

    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Dialogs &m_dialogs;
};

extern TAboutForm *AboutForm;
