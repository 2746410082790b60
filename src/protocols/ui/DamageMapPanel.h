#pragma once

#include "protocols/core/DamageVocabulary.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

class DamageDiagram;
class DamageMarkerList;
class DamageQuickPresets;
class DamageViewTabs;
class DiagramCard;

// The editable damage map of a draft: view tabs, the drawing in a white card,
// the tap hint, the origin legend on a return, the quick presets and the list
// of marked damage. Every change goes straight to the marker repository; the
// panel shows what its watch of the draft's markers reports, so it holds no
// copy of its own.
class DamageMapPanel : public QWidget {
    Q_OBJECT

public:
    DamageMapPanel(services::AppServices& services, QString protocolId,
                   std::vector<DamageMarker> issueMarkers, std::optional<QString> issueLegendLabel,
                   std::optional<QString> registration, QWidget* parent = nullptr);

    DamageView selectedView() const { return view_; }
    void selectView(DamageView view);
    const std::vector<DamageMarker>& markers() const { return markers_; }

    // The actions of the drawing, the pins, the list and the preset chips.
    void addMarkerAt(double x, double y);
    void editMarker(const DamageMarker& marker);
    void addPreset(const DamagePreset& preset);
    void removeMarker(const DamageMarker& marker);

    DamageViewTabs* tabs() const { return tabs_; }
    DamageDiagram* diagram() const;
    DamageQuickPresets* presets() const { return presets_; }
    DamageMarkerList* markerList() const { return list_; }
    QWidget* tapHint() const { return tapHint_; }
    QWidget* originLegend() const { return originLegend_; }

private:
    QCoro::Task<void> addMarkerTask(DamageView view, double x, double y);
    QCoro::Task<void> editMarkerTask(DamageMarker marker);
    QCoro::Task<void> addPresetTask(DamageView view, DamagePreset preset);
    QCoro::Task<void> removeMarkerTask(QString markerId);
    void showFailure(const QString& message);
    void showMarkers(std::vector<DamageMarker> markers);
    void showError(const QString& error);
    void refresh();

    services::AppServices& services_;
    QString protocolId_;
    std::vector<DamageMarker> issueMarkers_;
    std::vector<DamageMarker> markers_;
    DamageView view_ = DamageView::top;
    // Presets whose marker is being added, until the markers shown hold it:
    // a second press meanwhile adds nothing.
    struct PendingPreset {
        quint64 serial;
        DamageView view;
        QString note;
        bool written = false;
    };
    std::vector<PendingPreset> pendingPresets_;
    quint64 nextPresetSerial_ = 0;

    QWidget* content_;
    QWidget* error_ = nullptr;
    DamageViewTabs* tabs_;
    DiagramCard* card_;
    QWidget* tapHint_;
    QWidget* originLegend_;
    DamageQuickPresets* presets_;
    DamageMarkerList* list_;
};

// A small legend line of two dots: grey for what was there at the handover,
// red for what is marked now.
QWidget* makeMarkerOriginLegend(const QString& issueLabel, const QString& currentLabel,
                                QWidget* parent = nullptr);

}  // namespace welmora::protocols
