// SPDX-License-Identifier: MIT
#pragma once

#include <QTabBar>

#include <functional>
#include <string>
#include <vector>

// The strip of page tabs. A change of the selected tab is reported in two steps:
// OnChange while TabIndex() still holds the old index (it may refuse the change), then
// OnClick once TabIndex() holds the new one (it may report that it failed, and the old
// tab is selected again). Every way Qt lets the user change the tab (a click, the wheel)
// goes through both; the program itself never selects a tab.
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

    // Returns through allowChange whether the switch may go on.
    std::function<void(int newTab, bool &allowChange)> OnChange;
    // Returns through completed whether the new tab took over; if not, the old one is back.
    std::function<void(bool &completed)> OnClick;

private:
    void selectionChanged(int index);

    int m_tabIndex = -1;
    std::vector<std::string> m_captions;
};
