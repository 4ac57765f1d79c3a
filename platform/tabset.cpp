// SPDX-License-Identifier: MIT
#include "tabset.h"

#include "bytemapping.h"

#include <QSignalBlocker>

#include <utility>

namespace {

// A caption is shown literally: "&" in a file name makes no access key of its tab.
QString shownCaption(const std::string &caption)
{
    return ByteMapping::Decode(caption).replace(u'&', QLatin1String("&&"));
}

} // namespace

TTabSet::TTabSet(QWidget *parent)
    : QTabBar(parent)
{
    setShape(QTabBar::RoundedSouth);
    setFocusPolicy(Qt::NoFocus);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    connect(this, &QTabBar::currentChanged, this, &TTabSet::selectionChanged);
}

void TTabSet::SetCaption(int index, std::string caption)
{
    setTabText(index, shownCaption(caption));
    m_captions.at(std::size_t(index)) = std::move(caption);
}

void TTabSet::AddTab(std::string caption)
{
    const QSignalBlocker blocker(this); // the first tab becomes current without a switch
    addTab(shownCaption(caption));
    m_captions.push_back(std::move(caption));
    if (m_tabIndex < 0)
        m_tabIndex = currentIndex();
}

void TTabSet::selectionChanged(int index)
{
    if (index == m_tabIndex || index < 0)
        return;
    bool allowChange = true;
    if (OnChange)
        OnChange(index, allowChange);
    if (!allowChange) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(m_tabIndex);
        return;
    }
    const int oldIndex = std::exchange(m_tabIndex, index);
    bool completed = true;
    if (OnClick)
        OnClick(completed);
    if (!completed) {
        const QSignalBlocker blocker(this);
        m_tabIndex = oldIndex;
        setCurrentIndex(oldIndex);
    }
}
