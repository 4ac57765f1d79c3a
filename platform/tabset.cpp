// SPDX-License-Identifier: MIT
#include "tabset.h"

#include "bytemapping.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>

#include <map>
#include <utility>

namespace {

// A caption is shown literally: "&" in a file name makes no access key of its tab.
QString shownCaption(const std::string &caption)
{
    // Each "&" is doubled after decoding, so "a&b" is stored as "a&&b" and QTabBar draws it as
    // "a&b". TabAccessible::text() undoes the doubling.
    return ByteMapping::Decode(caption).replace(u'&', QLatin1String("&&"));
}

// One tab as screen readers see it. Qt's own tabs do not say which of them is selected;
// these do, and a reader's press selects the tab as a click does.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TabAccessible(TTabSet *tabs, int index)
        : m_tabs(tabs)
        , m_index(index)
    {
    }

    // A null m_tabs means the strip has been destroyed, so it is tested before count() is called.
    // The methods that read the strip's tabs test this first.
    bool isValid() const override { return m_tabs && m_index < m_tabs->count(); }
    // A tab has no QObject of its own, which is why TabSetAccessible finds tabs by their
    // registered ids and its other children by their objects.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_tabs);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text which) const override
    {
        if (!isValid() || which != QAccessible::Name)
            return {};
        // Takes back the doubling of shownCaption(), so that a reader says "a&b" where the tab
        // text holds "a&&b".
        return m_tabs->tabText(m_index).replace(QLatin1String("&&"), QLatin1String("&"));
    }
    void setText(QAccessible::Text, const QString &) override {}

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = true;
        state.selected = m_index == m_tabs->currentIndex();
        state.focusable = true;
        // The strip, not a tab, holds the keyboard focus, so the focus is reported on the selected
        // tab alone.
        state.focused = state.selected && m_tabs->hasFocus();
        state.invisible = !m_tabs->isVisible();
        state.disabled = !m_tabs->isTabEnabled(m_index);
        // A tab scrolled out of the strip still has a rectangle, but one outside the strip's own.
        state.offscreen = !m_tabs->rect().intersects(m_tabs->tabRect(m_index));
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = m_tabs->tabRect(m_index);
        // tabRect() is in the strip's coordinates, while accessibility wants those of the screen.
        return QRect(m_tabs->mapToGlobal(tab.topLeft()), tab.size());
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast picks the second base class, whose address differs from that of this; a bare
        // this turned into void * would point to the wrong base.
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &action) override
    {
        // setCurrentIndex() emits currentChanged, so a reader's press passes through OnChange and
        // OnClick and may be refused like a click.
        if (isValid() && action == pressAction())
            m_tabs->setCurrentIndex(m_index);
    }

private:
    QPointer<TTabSet> m_tabs;
    const int m_index;
};

// The strip: its tabs, then whatever else Qt puts in it (the scroll buttons).
class TabSetAccessible : public QAccessibleWidget
{
public:
    explicit TabSetAccessible(TTabSet *tabs)
        : QAccessibleWidget(tabs, QAccessible::PageTabList)
    {
    }

    ~TabSetAccessible() override
    {
        // Qt ties an interface's life to its QObject, and the tabs have none, so those registered
        // by child() must be deleted here by id.
        for (const auto &[index, id] : m_tabs)
            QAccessible::deleteAccessibleInterface(id);
    }

    static QAccessibleInterface *factory(const QString &className, QObject *object)
    {
        // The class name is what makes the cast below valid. Null for other classes leaves them to
        // other factories.
        if (className == QLatin1String("TTabSet") && object && object->isWidgetType())
            return new TabSetAccessible(static_cast<TTabSet *>(object));
        return nullptr;
    }

    // Tabs come first and other widgets after them: with 3 tabs and 2 scroll buttons there are 5
    // children, the buttons at 3 and 4. child() and indexOfChild() must keep to this numbering.
    int childCount() const override { return tabs()->count() + int(others().size()); }

    // With the keyboard in the strip, its current tab has it.
    QAccessibleInterface *focusChild() const override
    {
        return tabs()->hasFocus() ? child(tabs()->currentIndex()) : nullptr;
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0)
            return nullptr;
        if (index < tabs()->count()) {
            // One interface is kept per index, so that asking again gives the same object. It
            // holds an index and no caption, so a changed caption needs no update here.
            const auto found = m_tabs.find(index);
            if (found != m_tabs.end())
                return QAccessible::accessibleInterface(found->second);
            auto *tab = new TabAccessible(tabs(), index);
            m_tabs[index] = QAccessible::registerAccessibleInterface(tab);
            return tab;
        }
        const QList<QWidget *> rest = others();
        index -= tabs()->count();
        return index < rest.size() ? QAccessible::queryAccessibleInterface(rest[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const auto &[index, id] : m_tabs) {
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        }
        // A child without an object, or whose object is no widget, casts to null, which is not in
        // the list, and so gives -1.
        const int other =
            child ? int(others().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
        return other < 0 ? -1 : tabs()->count() + other;
    }

private:
    TTabSet *tabs() const { return static_cast<TTabSet *>(widget()); }
    QList<QWidget *> others() const
    {
        return tabs()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Filled by child() as tabs are first asked for, hence mutable; it holds ids, while the
    // interfaces themselves stay registered with Qt.
    mutable std::map<int, QAccessible::Id> m_tabs;
};

} // namespace

TTabSet::TTabSet(QWidget *parent)
    : QTabBar(parent)
{
    // The static makes the first strip install the factory and later ones skip it.
    // installFactory() returns nothing, so the comma supplies the value.
    static const bool accessible = (QAccessible::installFactory(&TabSetAccessible::factory), true);
    Q_UNUSED(accessible);
    setShape(QTabBar::RoundedSouth);
    setFocusPolicy(Qt::TabFocus);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    connect(this, &QTabBar::currentChanged, this, &TTabSet::selectionChanged);
}

void TTabSet::SetCaption(int index, std::string caption)
{
    // The shown text is made before the caption is moved from. The bytes are kept beside it, so
    // Caption() returns them exactly, without the decoding or the doubled "&".
    setTabText(index, shownCaption(caption));
    m_captions.at(std::size_t(index)) = std::move(caption);
}

void TTabSet::AddTab(std::string caption)
{
    const QSignalBlocker blocker(this); // the first tab becomes current without a switch
    addTab(shownCaption(caption));
    m_captions.push_back(std::move(caption));
    // With signals blocked selectionChanged() does not run, so the first tab's index is taken over
    // here, from -1 to 0; later tabs leave it alone.
    if (m_tabIndex < 0)
        m_tabIndex = currentIndex();
}

void TTabSet::SelectNeighbour(int step)
{
    const int count = TabCount();
    // The remainder of a negative number is negative in C++, hence the added count: from tab 0 of
    // 3, step -1 gives -1, then 2, and 2 is selected. From tab 2, step 1 gives 3 and wraps to 0.
    if (count > 0)
        setCurrentIndex(((m_tabIndex + step) % count + count) % count);
}

int TTabSet::NeighbourStep(const QKeyEvent &event)
{
    // The keypad's own PageUp and PageDown count too. The other modifiers must match exactly:
    // Ctrl+Shift+PageDown gives 0.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_PageDown:
        return modifiers == Qt::ControlModifier ? 1 : 0;
    case Qt::Key_PageUp:
        return modifiers == Qt::ControlModifier ? -1 : 0;
    case Qt::Key_Tab:
        if (modifiers == Qt::ControlModifier)
            return 1;
        // Shift+Tab may also arrive as Key_Tab with Shift held, so it shares the test below; a
        // plain Tab fails that test and gives 0.
        [[fallthrough]];
    case Qt::Key_Backtab: // Shift+Tab, as X11 reports it
        return modifiers == (Qt::ControlModifier | Qt::ShiftModifier) ? -1 : 0;
    default:
        return 0;
    }
}

void TTabSet::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        setCurrentIndex(event->key() == Qt::Key_Home ? 0 : TabCount() - 1);
        event->accept();
        return;
    }
    // Left and Right, among other keys, are left to QTabBar.
    QTabBar::keyPressEvent(event);
}

// A reader hears the tab that has the keyboard, not only the strip around it; Qt tells it
// of the tabs the keys choose from then on.
void TTabSet::focusInEvent(QFocusEvent *event)
{
    QTabBar::focusInEvent(event);
    if (QAccessible::isActive() && currentIndex() >= 0) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        // The child number is the tab's index, which holds because child() numbers the tabs first.
        focus.setChild(currentIndex());
        QAccessible::updateAccessibility(&focus);
    }
}

void TTabSet::selectionChanged(int index)
{
    // The index already held, or -1 for no current tab, is no switch, so neither callback runs.
    if (index == m_tabIndex || index < 0)
        return;
    bool allowChange = true;
    if (OnChange)
        OnChange(index, allowChange);
    if (!allowChange) {
        // QTabBar has already moved when this runs: on a refused switch from 0 to 2 it shows 2
        // while m_tabIndex is still 0. The blocker keeps the move back from being signalled as
        // another change.
        const QSignalBlocker blocker(this);
        setCurrentIndex(m_tabIndex);
        return;
    }
    // Set before OnClick, which reads the new index through TabIndex(); the old one is kept for
    // the way back.
    const int oldIndex = std::exchange(m_tabIndex, index);
    bool completed = true;
    if (OnClick)
        OnClick(completed);
    if (!completed) {
        const QSignalBlocker blocker(this);
        // Both indexes go back together, so that TabIndex() and the tab shown agree again.
        m_tabIndex = oldIndex;
        setCurrentIndex(oldIndex);
    }
}
