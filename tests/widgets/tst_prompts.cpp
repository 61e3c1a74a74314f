/*
 * Tests confirmBox by driving the modal box it opens. ask() starts a 5 ms timer that fires inside
 * confirmBox's modal loop, finds the active modal message box, and records its title, text, button
 * texts, icon and modality into the m_seen fields. It then hands the box to an Answer callback
 * that clicks, types or closes. The data-driven test checks which answers count as confirmation,
 * and the other test checks what the box shows.
 */
#include "widgets/prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Answer = std::function<void(QMessageBox *)>;

// Finds a button by its shown text; returns null when no button reads exactly so.
QAbstractButton *buttonReading(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestPrompts : public QObject {
    Q_OBJECT

private slots:
    void answerDecidesConfirmation_data();
    void answerDecidesConfirmation();
    void showsTheQuestionWithTwoButtonsAndNoIcon();

private:
    // Runs confirmBox and answers it as soon as it is the active modal window.
    bool ask(const Answer &answer, QWidget *owner = nullptr);
    // Reset by each ask(); it stays null if no box was ever answered, and it keeps one box from
    // being answered twice while it is still closing.
    QMessageBox *m_seen = nullptr;
    QString m_seenTitle;
    QString m_seenText;
    QStringList m_seenButtons;
    QMessageBox::Icon m_seenIcon = QMessageBox::Information;
    bool m_seenModal = false;
};

bool TestPrompts::ask(const Answer &answer, QWidget *owner)
{
    m_seen = nullptr;
    // The timer lives on ask()'s stack, so its polling ends when confirmBox returns; it can fire
    // at all only because the box's exec() runs a nested event loop.
    QTimer poll;
    poll.setInterval(5);
    // Capturing by reference is sound here because the timer, and with it this connection, dies
    // before ask() returns.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Either no modal box is up yet, or the one up has already been answered and is still
        // closing.
        if (!box || box == m_seen)
            return;
        m_seen = box;
        m_seenTitle = box->windowTitle();
        m_seenText = box->text();
        m_seenButtons.clear();
        for (QAbstractButton *button : box->buttons())
            m_seenButtons.append(button->text());
        m_seenIcon = box->icon();
        m_seenModal = box->isModal();
        answer(box);
    });
    poll.start();
    // These are the message and caption that showsTheQuestionWithTwoButtonsAndNoIcon compares
    // against.
    return confirmBox(QStringLiteral("是否删除 [ S2 ] 项目"), QStringLiteral("操作警告："), owner);
}

void TestPrompts::answerDecidesConfirmation_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("OK clicked") << Answer([](QMessageBox *box) {
        QTest::mouseClick(buttonReading(box, QStringLiteral("确定")), Qt::LeftButton);
    }) << true;
    // Return counts as confirmation because the first button is made the default button.
    QTest::newRow("Enter on the default button") << Answer([](QMessageBox *box) {
        QTest::keyClick(box, Qt::Key_Return);
    }) << true;
    QTest::newRow("Cancel clicked") << Answer([](QMessageBox *box) {
        QTest::mouseClick(buttonReading(box, QStringLiteral("取消")), Qt::LeftButton);
    }) << false;
    // Esc presses the escape button, which is set to the second button, so it reads as refusal.
    QTest::newRow("Esc") << Answer([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }) << false;
    QTest::newRow("close box") << Answer([](QMessageBox *box) { box->close(); }) << false;
}

void TestPrompts::answerDecidesConfirmation()
{
    QFETCH(Answer, answer);
    QFETCH(bool, confirmed);
    QCOMPARE(ask(answer), confirmed);
    // Shows that the result came from a box the timer actually found and answered.
    QVERIFY(m_seen);
}

void TestPrompts::showsTheQuestionWithTwoButtonsAndNoIcon()
{
    // A shown, exposed owner gives the box a real parent window; the test also checks that the box
    // is modal.
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // reject() ends the box without the first button being clicked, so confirmBox must report
    // false.
    QVERIFY(!ask([](QMessageBox *box) { box->reject(); }, &owner));
    QCOMPARE(m_seenTitle, QStringLiteral("操作警告："));
    QCOMPARE(m_seenText, QStringLiteral("是否删除 [ S2 ] 项目"));
    QCOMPARE(m_seenButtons.size(), 2);
    QVERIFY(m_seenButtons.contains(QStringLiteral("确定")));
    QVERIFY(m_seenButtons.contains(QStringLiteral("取消")));
    // confirmBox asks with NoIcon, unlike retryBox, which uses Warning.
    QCOMPARE(m_seenIcon, QMessageBox::NoIcon);
    QVERIFY(m_seenModal);
}

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
