// SPDX-License-Identifier: MIT
// The page tabs as screen readers see them.
#include "tabset.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

// Shows a strip of three tabs and reads it back through Qt's accessibility interface: roles,
// names, selection, place on screen and focus. The one test works a single strip from start to
// end, so its steps depend on their order: the current tab is 0 at first, 2 after setCurrentIndex,
// 1 after the press action and 2 again after the End key. A counter in OnClick shows that the
// first two switches reach the handler.
class TestTabSetAccessible : public QObject
{
    Q_OBJECT

private slots:
    void theCurrentTabIsSelected();
};

void TestTabSetAccessible::theCurrentTabIsSelected()
{
    TTabSet tabs;
    tabs.AddTab("one");
    tabs.AddTab("t&wo");
    tabs.AddTab("three");
    int switches = 0;
    tabs.OnClick = [&](bool &) {
        ++switches;
    };
    tabs.resize(400, 30);
    tabs.show();
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(&tabs);
    QVERIFY(strip);
    QCOMPARE(strip->role(), QAccessible::PageTabList);
    // At least three, since a strip may have children besides its tabs; the loop below reads just
    // the first three.
    QVERIFY(strip->childCount() >= 3);
    const auto selectedTabs = [&] {
        QList<int> selected;
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface *tab = strip->child(i);
            if (tab->state().selected)
                selected << i;
            // A tab with a wrong role, index or parent turns the whole result into -1, which
            // matches no expected list.
            if (!tab->state().selectable || tab->role() != QAccessible::PageTab ||
                strip->indexOfChild(tab) != i || tab->parent() != strip)
                return QList<int>{-1};
        }
        return selected;
    };
    QCOMPARE(strip->child(1)->text(QAccessible::Name), QStringLiteral("t&wo"));
    QCOMPARE(selectedTabs(), QList<int>{0});
    tabs.setCurrentIndex(2); // as a click does
    QCOMPARE(selectedTabs(), QList<int>{2});
    QCOMPARE(switches, 1);
    // A reader's press switches as a click does, through the same handlers.
    QAccessibleActionInterface *action = strip->child(1)->actionInterface();
    QVERIFY(action);
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(tabs.TabIndex(), 1);
    QCOMPARE(switches, 2);
    QCOMPARE(selectedTabs(), QList<int>{1});
    QVERIFY(strip->child(1)->rect().intersects(QRect(tabs.mapToGlobal(QPoint()), tabs.size())));

    // With the keyboard in the strip, the current tab has the focus, and follows the keys.
    QVERIFY(!strip->child(1)->state().focused);
    QVERIFY(strip->child(1)->state().focusable);
    tabs.activateWindow();
    // Keyboard focus needs an active window, so this wait must come before setFocus is checked.
    QVERIFY(QTest::qWaitForWindowActive(&tabs));
    tabs.setFocus(Qt::TabFocusReason);
    QVERIFY(tabs.hasFocus());
    QCOMPARE(strip->focusChild(), strip->child(1));
    QVERIFY(strip->child(1)->state().focused);
    QTest::keyClick(&tabs, Qt::Key_End);
    QCOMPARE(tabs.TabIndex(), 2);
    QCOMPARE(strip->focusChild(), strip->child(2));
    QVERIFY(!strip->child(1)->state().focused);
}

QTEST_MAIN(TestTabSetAccessible)
#include "tst_tabsetaccessible.moc"
