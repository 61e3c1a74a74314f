/*
 * Checks that Qt's own texts come out in Chinese once installQtTranslations has run on the
 * application: the standard buttons of a QDialogButtonBox and of a QMessageBox, and the long date
 * format after useChineseLocale, whatever locale the machine runs in.
 */
#include "app/translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void standardButtonsReadChinese_data();
    void standardButtonsReadChinese();
    void warningBoxOfQtReadsChinese();
    void datesReadChineseWhateverTheSystemLocale();
};

void TestTranslations::standardButtonsReadChinese_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << QDialogButtonBox::Ok << QStringLiteral("确定");
    QTest::newRow("Cancel") << QDialogButtonBox::Cancel << QStringLiteral("取消");
    QTest::newRow("Yes") << QDialogButtonBox::Yes << QStringLiteral("是(&Y)");
    QTest::newRow("No") << QDialogButtonBox::No << QStringLiteral("否(&N)");
}

void TestTranslations::standardButtonsReadChinese()
{
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(QString, text);
    // Static, so the install runs once for all four data rows and each later row sees that first
    // result.
    static const bool installed = installQtTranslations(*qApp);
    QVERIFY2(installed, "qtbase_zh_CN.qm is missing from Qt's translations folder");
    // The same texts as the buttons of QMessageBox::warning and the file
    // dialogs, which take them from the platform theme.
    QDialogButtonBox box(button);
    // The box is built after the install, so its button takes its text from the translator then in
    // place.
    QCOMPARE(box.button(button)->text(), text);
}

void TestTranslations::warningBoxOfQtReadsChinese()
{
    // Installs again here rather than relying on the data-driven test, so the result does not
    // depend on which slot runs first.
    QVERIFY(installQtTranslations(*qApp));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Koravel V1.2"), QStringLiteral("无法读取文件"),
                    QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
}

void TestTranslations::datesReadChineseWhateverTheSystemLocale()
{
    useChineseLocale();
    // A default-constructed QLocale takes the default locale, not the system one, so its name
    // shows that useChineseLocale took effect.
    QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
    const QDate day(2025, 7, 4);
    QCOMPARE(QLocale().toString(day, QLocale::LongFormat), QStringLiteral("2025年7月4日星期五"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
