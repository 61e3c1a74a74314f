#pragma once

#include "billing/alert_phase.h"
#include "billing/refresh_pass.h"
#include "colouring/cell_colorizer.h"
#include "colouring/contrast.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

class ItemListModel;
class QSystemTrayIcon;
class QWidget;

// The tints of a running row's name cell: amber with black text while its
// period is about to end, deep red with white text in overtime. They differ
// in brightness as well as in hue, from each other and from a plain row's
// white, so that an operator who cannot tell the hues apart still can the
// tints; both texts stay readable on them.
inline constexpr CellColors kEndingSoonTint{kBlack, colorRef(240, 150, 0)};
inline constexpr CellColors kOvertimeTint{kWhite, colorRef(170, 20, 30)};

// The warning before an initial period ends, as the main window shows it:
// the name cell of a running row tinted (the status cell keeps its own
// colours) with the minutes left or over as its tooltip, and
// once per use and phase a desktop notification where the desktop has a
// tray (where there is none, noticeUntold asks the window to show it); a
// pass that finds more than three warnings due gives one notification that
// counts them. Never takes the focus. GUI thread only.
class ItemAlerts : public QObject {
    Q_OBJECT
public:
    ItemAlerts(CellColorizer &colorizer, const ItemListModel &model, QWidget *window);

    // What the refresh passes judge by; from the preferences.
    const AlertSettings &settings() const { return m_settings; }
    void setSettings(const AlertSettings &settings) { m_settings = settings; }

    // After a pass's texts went into the model's current rows: takes each
    // row's phase, tints and notifies.
    void applyPass(const RefreshPassResult &result);
    // After the model's rows were replaced: tints every row by the phase
    // last seen for its use, so no tint stays on a row another item moved to.
    void retint();

signals:
    // A notification given (also when no tray can show it).
    void noticeGiven(const QString &title, const QString &message);
    // The same notification when the desktop has no tray to show it, so the
    // window shows it itself.
    void noticeUntold(const QString &message);

private:
    using UseKey = std::pair<QByteArray, QByteArray>;  // item, start time
    UseKey useOfRow(int row) const;
    void tintRow(int row, AlertPhase phase);
    void notify(const QString &message);

    CellColorizer &m_colorizer;
    const ItemListModel &m_model;
    QPointer<QWidget> m_window;
    QSystemTrayIcon *m_tray = nullptr;
    AlertSettings m_settings;
    AlertAnnouncer m_announcer;  // also knows the phase of each use of the last pass
    // Per row of the last pass: 0 when idle, else 1 + its phase; and the
    // model's generation the rows belonged to.
    struct SeenRows {
        std::uint64_t generation = 0;
        QList<quint8> rows;
    };
    std::optional<SeenRows> m_lastSeen;
};
