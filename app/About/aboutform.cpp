// SPDX-License-Identifier: MIT
#include "aboutform.h"

#include "centring.h"
#include "dialogs.h"
#include "font.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <qdrawutil.h>

// Builds a fixed-size dialog from pixel coordinates instead of layouts: a bevelled panel with a
// picture and four labels, and an OK button under it. The constructor creates and places
// everything once; ShowModal then passes the same object to the Dialogs it was given, which must
// therefore outlive the form. OK ends the dialog through QDialog::accept, which hides it, so one
// instance can be shown again.
TAboutForm *AboutForm = nullptr;

namespace {

// A panel with a lowered outer bevel and a raised inner one.
class BevelPanel : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), true, 1);
        // One pixel smaller on each side, so the outer line stays visible: on the 297 by 177 panel
        // this rectangle is 295 by 175.
        qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setGeometry(geometry);
    label->setAccessibleName(text);
    return label;
}

void makeAddress(QLabel *label)
{
    label->setFont(DesignFont(QStringLiteral("System"), 13, true));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(pal);
}

} // namespace

TAboutForm::TAboutForm(Dialogs &dialogs, QWidget *parent)
    : Centred<QDialog>(parent,
                       Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(298, 213);
    setFont(DesignFont(QStringLiteral("System"), 13));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAccessibleName(windowTitle());

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 297, 177);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(10, 8, 169, 103);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/res/about.bmp")));
    // Stretches the bitmap to the label's 169 by 103 pixels, whatever its own size or proportions.
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setAccessibleName(QStringLiteral("Quillora"));

    Label1 = makeLabel(Panel1, "Label1", QStringLiteral("Tarnwick"), {208, 8, 55, 16});
    Label2 = makeLabel(Panel1, "Label2", QStringLiteral("2025-2026"), {200, 32, 68, 16});
    Label3 = makeLabel(Panel1, "Label3", QStringLiteral("www.tarnwick.example"), {8, 112, 209, 16});
    Label4 = makeLabel(
        Panel1, "Label4", QStringLiteral("mailto:quillora@tarnwick.example"), {8, 136, 175, 16});
    makeAddress(Label3);
    makeAddress(Label4);
    // Has to follow makeAddress, because the size a label asks for depends on its font and two of
    // them have just turned bold.
    for (QLabel *label : {Label1, Label2, Label3, Label4})
        label->adjustSize(); // grows past its designed width where the font is wider
    Label1->move(208, 8);

    OKButton = new QPushButton(
        style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // The panel covers rows 0 to 176 and the button rows 178 to 204 of the dialog's 213. Nothing
    // moves by itself here, so a new height for one means new numbers for the others.
    OKButton->setGeometry(7, 178, 77, 27);
    OKButton->setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11, true));
    QPalette buttonPalette = OKButton->palette();
    buttonPalette.setColor(QPalette::ButtonText, Qt::black);
    OKButton->setPalette(buttonPalette);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::ShowModal()
{
    m_dialogs.ShowModal(*this);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    // Done at each showing, not once in the constructor, since the same object may be shown
    // several times.
    OKButton->setFocus();
    Centred<QDialog>::showEvent(event);
}
