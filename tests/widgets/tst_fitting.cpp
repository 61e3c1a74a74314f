/*
 * Tests the widget helpers for placing and fitting. It covers AnchorLayout geometry from a
 * reference rectangle, and eliding or font shrinking in the checkout window's 241-pixel value
 * boxes. It also covers icons that carry a drawing for double density, the program icon's sizes
 * and the warning box's Chinese button. initTestCase installs the font substitutions before any
 * text is measured and registers the icons resource the icon tests read.
 */
#include "widgets/anchor_layout.h"
#include "widgets/app_icon.h"
#include "widgets/prompts.h"
#include "widgets/ui_fonts.h"
#include "widgets/value_fitting.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Qt::Edges has to be a declared meta type to serve as a QTest data column.
Q_DECLARE_METATYPE(Qt::Edges)

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A label as the checkout window makes its value boxes: 241 wide, centred.
std::unique_ptr<QLabel> valueBox(int pixelSize, bool bold = false)
{
    auto label = std::make_unique<QLabel>();
    QFont font = uiFont(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, 0, 241, 35);
    return label;
}

int advance(const QLabel &label)
{
    return QFontMetrics(label.font()).horizontalAdvance(label.text());
}

} // namespace

class TestFitting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installFontSubstitutions();
        Q_INIT_RESOURCE(icons);
    }

    void anchorsMoveAndGrow_data();
    void anchorsMoveAndGrow();
    void layoutKeepsTheReferenceGeometryAndTheMinimum();
    void elidesOnlyWhatDoesNotFit_data();
    void elidesOnlyWhatDoesNotFit();
    void shrinksAFigureUntilItFits_data();
    void shrinksAFigureUntilItFits();
    void iconsHaveADrawingForTwiceTheDensity();
    void programIconHasEverySize();
    void warningBoxReadsChinese();
};

void TestFitting::anchorsMoveAndGrow_data()
{
    QTest::addColumn<Qt::Edges>("anchors");
    QTest::addColumn<QSize>("growth");
    QTest::addColumn<QRect>("placed");

    const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
    // The widget stands at 5, 40, 850 x 508 at the reference size.
    QTest::newRow("reference size, all edges") << all << QSize(0, 0) << QRect(5, 40, 850, 508);
    // With both left and right anchored the width takes the growth, and with top and bottom the
    // height does: 850+334=1184 and 508+196=704.
    QTest::newRow("all edges grow") << all << QSize(334, 196) << QRect(5, 40, 1184, 704);
    // Negative growth shrinks the same way: 850-100=750 and 508-8=500.
    QTest::newRow("all edges shrink") << all << QSize(-100, -8) << QRect(5, 40, 750, 500);
    // Right without left moves x by the width growth, 5+334=339, and keeps the size. Top alone
    // keeps y.
    QTest::newRow("right only moves") << Qt::Edges(Qt::TopEdge | Qt::RightEdge) << QSize(334, 196)
                                      << QRect(339, 40, 850, 508);
    // Bottom without top moves y by the height growth: 40+20=60.
    QTest::newRow("bottom only moves") << Qt::Edges(Qt::LeftEdge | Qt::BottomEdge) << QSize(10, 20)
                                       << QRect(5, 60, 850, 508);
    // Left and top anchors keep the widget in place whatever the growth.
    QTest::newRow("top left stays") << Qt::Edges(Qt::LeftEdge | Qt::TopEdge) << QSize(334, 196)
                                    << QRect(5, 40, 850, 508);
    QTest::newRow("no edge stays") << Qt::Edges() << QSize(1, 1) << QRect(5, 40, 850, 508);
}

void TestFitting::anchorsMoveAndGrow()
{
    QFETCH(Qt::Edges, anchors);
    QFETCH(QSize, growth);
    QFETCH(QRect, placed);
    QCOMPARE(AnchorLayout::placedGeometry(QRect(5, 40, 850, 508), anchors, growth), placed);
}

void TestFitting::layoutKeepsTheReferenceGeometryAndTheMinimum()
{
    QWidget parent;
    // 300 x 200 is the size anchored rectangles are given in, and the checks below expect it as
    // the parent's minimum.
    auto *layout = new AnchorLayout(QSize(300, 200), &parent);
    // A push button would take its own height from a layout item; the form's
    // 30 pixels must stay.
    auto *button = new QPushButton(u("历史记录"));
    layout->addAnchored(button, QRect(200, 5, 85, 30), Qt::TopEdge | Qt::RightEdge);
    parent.resize(300, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(button->geometry(), QRect(200, 5, 85, 30));
    QCOMPARE(parent.minimumSize(), QSize(300, 200));

    parent.resize(400, 260);
    // The window grew by 100 x 60, so a top-right anchor moves x from 200 to 300 and keeps y and
    // size. QTRY waits for the layout to catch up with the resize.
    QTRY_COMPARE(button->geometry(), QRect(300, 5, 85, 30));
    parent.resize(100, 100);
    // The minimum size refuses the shrink, so the parent stays at the reference size.
    QCOMPARE(parent.size(), QSize(300, 200));
    layout->setSmallestSize(QSize(250, 150));
    // activate applies the new smallest size to the parent's minimum straight away.
    layout->activate();
    QCOMPARE(parent.minimumSize(), QSize(250, 150));
}

void TestFitting::elidesOnlyWhatDoesNotFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short") << u("包间-豪华") << false;
    // Twelve CJK characters are expected to fit a 241-pixel box in bold 19 pixels, and thirty are
    // not.
    QTest::newRow("twelve characters") << u("一二三四五六七八九十一二") << false;
    QTest::newRow("thirty characters") << u("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十") << true;
    QTest::newRow("long latin") << QStringLiteral("Billiard table by the north window, no. 12") << true;
    QTest::newRow("empty") << QString() << false;
}

void TestFitting::elidesOnlyWhatDoesNotFit()
{
    QFETCH(QString, name);
    QFETCH(bool, elided);
    const auto label = valueBox(19, true);
    const QFont before = label->font();
    setElidedText(label.get(), name);
    // Elided text differs from the name and carries it as tool tip; text that fits has no tool
    // tip.
    QCOMPARE(label->text() != name, elided);
    QCOMPARE(label->toolTip(), elided ? name : QString());
    QVERIFY(advance(*label) <= label->width());
    // Eliding leaves the font as it was, unlike setShrunkText.
    QCOMPARE(label->font(), before);
    if (elided)
        QVERIFY(label->text().endsWith(QChar(0x2026)));
}

void TestFitting::shrinksAFigureUntilItFits_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<bool>("shrunk");
    QTest::addColumn<bool>("elided");
    // The total's box: 43 pixels, bold.
    QTest::newRow("three digits") << 43 << u("￥550 元") << false << false;
    QTest::newRow("seven digits") << 43 << u("￥1234567 元") << true << false;
    QTest::newRow("ten digits") << 43 << u("￥2147483647 元") << true << false;
    QTest::newRow("negative ten digits") << 43 << u("￥-2147483648 元") << true << false;
    QTest::newRow("duration") << 19 << u("28 时 0 分 32 秒") << false << false;
    // Eighty nines are too wide even at the 9-pixel floor, so the text is elided as well, with the
    // full figure as tool tip.
    QTest::newRow("beyond the smallest font") << 19 << QString(80, QLatin1Char('9')) << true << true;
}

void TestFitting::shrinksAFigureUntilItFits()
{
    QFETCH(int, pixelSize);
    QFETCH(QString, figure);
    QFETCH(bool, shrunk);
    QFETCH(bool, elided);
    const auto label = valueBox(pixelSize, true);
    // 9 is the smallest pixel size setShrunkText may go down to.
    setShrunkText(label.get(), figure, 9);
    QCOMPARE(label->font().pixelSize() < pixelSize, shrunk);
    QVERIFY(label->font().pixelSize() >= 9);
    QVERIFY(label->font().bold());
    QVERIFY(advance(*label) <= label->width());
    QCOMPARE(label->text() == figure, !elided);
    QCOMPARE(label->toolTip(), elided ? figure : QString());
    if (shrunk && !elided) {
        // The largest font that fits, not merely one that does.
        QFont larger = label->font();
        larger.setPixelSize(larger.pixelSize() + 1);
        QVERIFY(QFontMetrics(larger).horizontalAdvance(figure) > label->width());
    }
}

void TestFitting::iconsHaveADrawingForTwiceTheDensity()
{
    // Each icon must have a 1x PNG and a separate @2x PNG in the resource.
    for (const char *name : {"add", "refresh", "history"}) {
        const QString path = QStringLiteral(":/mainwindow/icons/%1.png").arg(QLatin1String(name));
        const QIcon icon = sharpIcon(path);
        const QPixmap normal = icon.pixmap(QSize(20, 20), 1.0);
        const QPixmap dense = icon.pixmap(QSize(20, 20), 2.0);
        QCOMPARE(normal.size(), QSize(20, 20));
        // Both sides are converted to one image format, so the comparison is by pixels rather than
        // by format.
        QCOMPARE(normal.toImage(), QImage(path).convertToFormat(normal.toImage().format()));
        // Drawn at 40 pixels, not the 20-pixel picture scaled up.
        QCOMPARE(dense.size(), QSize(40, 40));
        const QImage drawn(QStringLiteral(":/mainwindow/icons/%1@2x.png").arg(QLatin1String(name)));
        QCOMPARE(dense.toImage(), drawn.convertToFormat(dense.toImage().format()));
    }
}

void TestFitting::programIconHasEverySize()
{
    const QIcon icon = appIcon();
    // Each size must be one the icon lists itself, not only one reachable by scaling, and must
    // come out at exactly that size.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    }
    // At device pixel ratio 2, a 32-pixel request gives a 64-pixel pixmap.
    QCOMPARE(icon.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

void TestFitting::warningBoxReadsChinese()
{
    QStringList buttons;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // warningBox blocks in a modal loop, so the inspection is queued to run inside that loop, and
    // Escape then closes the box. A failing QVERIFY there returns only from the lambda.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownIcon = box->icon();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    warningBox(u("无法写入文件"), u("Koravel V1.2"), nullptr);
    // The box must show one button, reading 确定, and the warning icon.
    QCOMPARE(buttons, QStringList{u("确定")});
    QCOMPARE(shownIcon, QMessageBox::Warning);
}

QTEST_MAIN(TestFitting)
#include "tst_fitting.moc"
