#pragma once

#include "store/records/DateTime.h"
#include "store/records/Records.h"
#include "views/navigation/EntryFocus.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

struct WizardStepContext;
class DamageMapPanel;
class EquipmentSection;
class FuelLevelSelector;
class ReturnDateChooser;

// What the wizard hands to the condition step.
struct ConditionStepInputs {
    bool isReturn = false;
    // The handover a return compares with (return only, once loaded).
    std::optional<store::Protocol> issue;
    // The draft, once it exists; the damage map needs it.
    std::optional<QString> draftId;
    std::vector<store::DamageMarker> issueMarkers;
    std::optional<QString> registration;
    std::optional<store::DateTime> expectedReturn;
    QString mileage;
    QString fuel;
    QString equipment;
    QString damageNotes;
};

// Step 1 of the wizard: mileage and fuel, equipment, the agreed return of a
// handover, the damage map once the draft exists, and the damage notes; for a
// return, first what the handover recorded. The step edits the four texts
// and reports them and the chosen return date; it saves nothing itself
// (the damage map stores its markers as they are placed).
class ConditionStep : public QWidget, public views::EntryFocus {
    Q_OBJECT

public:
    ConditionStep(services::AppServices& services, ConditionStepInputs inputs,
                  QWidget* parent = nullptr);
    // The step of the wizard: built from its state, reporting into it.
    explicit ConditionStep(const WizardStepContext& context, QWidget* parent = nullptr);

    // The mileage, the first field.
    void focusEntry() override;

    QLineEdit* mileageField() const { return mileage_; }
    QLineEdit* fuelField() const { return fuel_; }
    QPlainTextEdit* equipmentField() const { return equipment_; }
    QPlainTextEdit* damageNotesField() const { return damageNotes_; }
    FuelLevelSelector* fuelSelector() const { return fuelSelector_; }
    EquipmentSection* equipmentSection() const { return equipmentSection_; }
    ReturnDateChooser* returnDateChooser() const { return returnDate_; }
    DamageMapPanel* damageMap() const { return damageMap_; }

signals:
    void mileageEdited(const QString& text);
    void fuelEdited(const QString& text);
    void equipmentEdited(const QString& text);
    void damageNotesEdited(const QString& text);
    void expectedReturnChosen(std::optional<store::DateTime> expected);

private:
    QWidget* issueSummary(const store::Protocol& issue);
    QWidget* conditionCard();
    QWidget* returnDateCard();
    QWidget* damageMapCard();
    QWidget* notesCard();

    services::AppServices& services_;
    ConditionStepInputs inputs_;
    QLineEdit* mileage_ = nullptr;
    QLineEdit* fuel_ = nullptr;
    QPlainTextEdit* equipment_ = nullptr;
    QPlainTextEdit* damageNotes_ = nullptr;
    FuelLevelSelector* fuelSelector_ = nullptr;
    EquipmentSection* equipmentSection_ = nullptr;
    ReturnDateChooser* returnDate_ = nullptr;
    DamageMapPanel* damageMap_ = nullptr;
};

// A multi-line field that shows `lines` lines before it scrolls.
QPlainTextEdit* makeNotesField(const QString& text, const QString& placeholder, int lines,
                               QWidget* parent = nullptr);

}  // namespace welmora::protocols
