// SPDX-License-Identifier: MIT
#pragma once

#include <QTabBar>

class QKeyEvent;

#include <functional>
#include <string>
#include <vector>

// The strip of page tabs. A change of the selected tab is reported in two steps:
// OnChange while TabIndex() still holds the old index (it may refuse the change), then
// OnClick once TabIndex() holds the new one (it may report that it failed, and the old
// tab is selected again). Every way the user changes the tab (a click, the wheel, the keys
// of the strip and SelectNeighbour) goes through both; the program itself never selects a
// tab. The strip takes the focus from the keyboard only (Tab), never from a click; then
// Left and Right choose the tab beside, Home and End the first and the last.
class TTabSet : public QTabBar
{
    Q_OBJECT

public:
    explicit TTabSet(QWidget *parent = nullptr);

    int TabIndex() const { return m_tabIndex; }
    int TabCount() const { return int(m_captions.size()); }
    const std::string &Caption(int index) const { return m_captions.at(std::size_t(index)); }
    void SetCaption(int index, std::string caption);
    void AddTab(std::string caption);

    // Shows the tab step places on (back when negative), wrapping at either end, as a click
    // on it would.
    void SelectNeighbour(int step);
    // The step a key takes through the pages from anywhere in the window, as desktop
    // programs have it: Ctrl+PageDown and Ctrl+Tab the next page, Ctrl+PageUp and
    // Ctrl+Shift+Tab the one before; 0 for any other key.
    static int NeighbourStep(const QKeyEvent &event);

    // Returns through allowChange whether the switch may go on.
    std::function<void(int newTab, bool &allowChange)> OnChange;
    // Returns through completed whether the new tab took over; if not, the old one is back.
    std::function<void(bool &completed)> OnClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void selectionChanged(int index);

    int m_tabIndex = -1;
    std::vector<std::string> m_captions;
};
