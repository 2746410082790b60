#pragma once

#include "settings/ui/UnsavedChangesDialog.h"
#include "views/navigation/LeaveGuard.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QPushButton;
class QStackedWidget;

namespace welmora::services {
class AppServices;
}
namespace welmora::views {
class ButtonBusyIcon;
class PanelStates;
}  // namespace welmora::views

namespace welmora::settings {

class CompanyTab;
class GeneralTab;
class SettingsTabButton;

enum class SettingsTab { general, company, security, backup };

// The page "Ustawienia": a header with the save button of the company form,
// a bar of four tabs and the tabs themselves (one widget each). It lives for
// the whole run; leaving the tab "Firma", the page or the window with unsaved
// company data asks first (keep, discard or stay). Dialogs go on the
// navigator of its window.
class SettingsPage : public QWidget, public views::LeaveGuard {
    Q_OBJECT

public:
    explicit SettingsPage(services::AppServices& services, QWidget* parent = nullptr);
    ~SettingsPage() override;

    SettingsTab selectedTab() const { return tab_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    CompanyTab* companyTab() const { return company_; }
    bool isSaving() const;
    bool isDirty() const;
    const std::optional<QString>& shownLogoPath() const;

    // Reads the profile and fills the form; runs once at construction and
    // again from the retry of the error panel.
    QCoro::Task<void> load();
    // Selects `tab`, asking first when company data would be left unsaved.
    QCoro::Task<void> switchTab(SettingsTab tab);

    // The company data not saved yet; leaving asks the same question as
    // leaving the tab.
    bool hasUnsavedChanges() const override;
    QCoro::Task<bool> confirmLeave() override;

private:
    QWidget* buildHeader();
    QWidget* buildTabBar();
    void selectTab(SettingsTab tab);
    void requestTab(SettingsTab tab);
    void refreshHeader();
    // Asks about unsaved company data and saves or discards it as answered;
    // true when the user may go on (nothing unsaved, saved, or discarded).
    QCoro::Task<bool> settleUnsavedCompany();

    services::AppServices& services_;
    SettingsTab tab_ = SettingsTab::general;
    bool loading_ = true;
    // Whether a company profile is stored: "Zapisano" says so only then.
    bool profileStored_ = false;
    bool switching_ = false;
    std::optional<QString> loadError_;

    views::PanelStates* states_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    views::ButtonBusyIcon* saveBusy_ = nullptr;
    std::array<SettingsTabButton*, 4> tabButtons_{};
    QStackedWidget* tabs_ = nullptr;
    GeneralTab* general_ = nullptr;
    CompanyTab* company_ = nullptr;
};

}  // namespace welmora::settings
