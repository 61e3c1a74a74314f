/*
 * Builds the switch dialog from one read of the settings content: the running source is captured
 * as seen, and the idle items found in the same content fill the combo box, showing GBK names
 * converted to Unicode and keeping the raw names as item data. Confirming hands the captured
 * source and the chosen raw name to the injected command, or to Store::switchItem when none was
 * given. The outcome is reported through itemStoreChanged and switched. The destructor and done()
 * both clear targetItemName(), so the name is empty however the window ends.
 */
#include "items/switch_window.h"

#include "foundation/codepage.h"
#include "foundation/storage_paths.h"
#include "store/item_commands.h"
#include "store/store.h"
#include "widgets/prompts.h"
#include "widgets/ui_fonts.h"

#include <QComboBox>
#include <QPushButton>

SwitchWindow::SwitchWindow(Store &store, QWidget *owner, const SwitchCommand &switchCommand)
    : QDialog(owner), m_store(store), m_switchCommand(switchCommand)
{
    // One read serves the source as seen and the idle items offered. A failed
    // read offers none.
    QByteArray content;
    (void)m_store.readItems(content);
    m_source = seenItemIn(IniSnapshot::fromContent(content), targetItemName());
    buildLayout();
    // Must follow buildLayout, which creates the combo box this fills.
    fillIdleItems(content);
}

SwitchWindow::~SwitchWindow()
{
    // Also cleared here, for a window destroyed without done() ever being called.
    targetItemName().clear();
}

void SwitchWindow::done(int result)
{
    targetItemName().clear();
    QDialog::done(result);
}

void SwitchWindow::buildLayout()
{
    setWindowTitle(QStringLiteral("切换项目"));
    setFixedSize(226, 150);

    m_targetCombo = new QComboBox(this);
    m_targetCombo->setObjectName(QStringLiteral("targetCombo"));
    m_targetCombo->setAccessibleName(QStringLiteral("切换到的空闲项目"));
    m_targetCombo->setFont(uiFont(20));
    // The box grows with its 20-pixel characters rather than clipping them.
    m_targetCombo->setGeometry(15, 20, 190, qMax(20, m_targetCombo->sizeHint().height()));

    m_confirmButton = new QPushButton(QStringLiteral("确认切换"), this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setGeometry(60, 66, 100, 40);
    QFont buttonFont = uiFont(16);
    buttonFont.setBold(true);
    m_confirmButton->setFont(buttonFont);
    m_confirmButton->setAutoDefault(false);
    // Starts disabled; only the connection below enables it, on an entry the user activates.
    m_confirmButton->setEnabled(false);

    connect(m_targetCombo, &QComboBox::activated, this, [this] { m_confirmButton->setEnabled(true); });
    connect(m_confirmButton, &QPushButton::clicked, this, &SwitchWindow::confirm);
}

void SwitchWindow::fillIdleItems(const QByteArray &settingsContent)
{
    for (const QByteArray &name : idleItemsIn(settingsContent))
        m_targetCombo->addItem(gbkToUnicode(name), name);
    // No entry is chosen at first, so the button stays disabled until the user picks one.
    m_targetCombo->setCurrentIndex(-1);
}

void SwitchWindow::confirm()
{
    const int chosen = m_targetCombo->currentIndex();
    // Nothing chosen: the button does nothing.
    if (chosen < 0)
        return;
    const QByteArray target = m_targetCombo->itemData(chosen).toByteArray();
    const Result written = m_switchCommand ? m_switchCommand(m_source, target)
                                           : m_store.switchItem(m_source, target);
    // Emitted before the result is looked at: a failed switch may still have written part of the
    // change, so the list is read again either way.
    emit itemStoreChanged();
    if (!written) {
        warningBox(QStringLiteral("切换没有完成，请在列表中核对“") + gbkToUnicode(m_source.name)
                           + QStringLiteral("”和“") + gbkToUnicode(target)
                           + QStringLiteral("”两个项目的状态。\n") + written.message(),
                   windowTitle(), this);
        // Some keys may already have moved; repeating the switch from this
        // window would move them again.
        reject();
        return;
    }
    // Only a completed switch announces the pair.
    emit switched(m_source.name, target);
    accept();
}
