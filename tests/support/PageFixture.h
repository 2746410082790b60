#pragma once

#include "services/AppServices.h"
#include "store/platform/Clock.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/schema/AppDatabase.h"
#include "support/Await.h"
#include "support/FakeSeams.h"
#include "support/MemorySecretStore.h"
#include "support/Motion.h"
#include "support/Printers.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/PolishLocale.h"
#include "views/theme/Theme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace welmora::test {

inline void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whether every label shown below `root` has the room its text needs.
inline bool labelsHaveRoom(QWidget* root, bool report = false)
{
    bool room = true;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty()) {
            continue;
        }
        const std::string name = label->text().left(40).toStdString();
        if (label->wordWrap()) {
            const bool fits = label->height() >= label->heightForWidth(label->width());
            room = room && fits;
            if (report) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
            }
        } else {
            const bool fits = label->width() >= label->sizeHint().width() &&
                              label->height() >= label->sizeHint().height();
            room = room && fits;
            if (report) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << name;
                EXPECT_GE(label->height(), label->sizeHint().height()) << name;
            }
        }
    }
    return room;
}

// Every label shown below `root` gets the room its text needs, once the
// layouts that a late delivery asked for have run.
inline void expectNothingClipped(QWidget* root)
{
    waitUntil([&] { return labelsHaveRoom(root); }, 2000);
    labelsHaveRoom(root, true);
}

// A support directory with its open database, the services over fake seams,
// a folder outside for picked files and backups, and a window whose
// navigator hosts the widget under test.
class PageFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        views::buildAppTheme(*qApp);
        views::installPolishLocale(*qApp);
    }

    PageFixture()
    {
        EXPECT_FALSE(await(store::probeDatabase(*db)));
        services = servicesOver(dir.dataDir());
    }

    ~PageFixture() override
    {
        navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The services over `db` and the fake seams, for the support directory `data`.
    std::unique_ptr<services::AppServices> servicesOver(const store::DataDir& data)
    {
        return std::make_unique<services::AppServices>(
            *db, services::AppSeams{data, clock, secrets, dialogs, opener, exit, sharer}, marker);
    }

    // Puts `widget` as the base of a navigator in a window of 1280 x 800.
    template <class W>
    W* host(W* widget)
    {
        navigator = std::make_unique<views::Navigator>(widget);
        navigator->resize(1280, 800);
        navigator->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));
        return widget;
    }

    template <class T = QWidget>
    T* find(const QString& name) const
    {
        T* found = navigator->findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    void click(const QString& name) const
    {
        auto* button = find<QAbstractButton>(name);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // With WELMORA_SCREENSHOT_DIR set, saves the window as <name>.png there,
    // for a person to look at, once what moves has come to rest (or a second
    // has passed: a banner's timer may not wait longer).
    void shot(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("WELMORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            waitUntil([this] { return motionDone(navigator.get()); }, 1000);
            navigator->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    QString snackbar() const { return views::Snackbar::currentText(navigator.get()); }

    QString outsidePath(const QString& name) const { return QDir(outside.path()).filePath(name); }

    // The rows of a query as "a|b|c" lines.
    QStringList rows(const QString& sql) const { return joinRows(await(db->select(sql))); }
    void execute(const QString& sql) const
    {
        const qint64 changed = await(db->execute(sql, {}, {}));
        Q_UNUSED(changed);
    }

    TempDataDir dir;
    QTemporaryDir outside;
    std::shared_ptr<store::ManualClock> clock =
        std::make_shared<store::ManualClock>(store::DateTime::utcTime(2026, 3, 14, 9, 20, 30));
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakeDocumentOpener> opener = std::make_shared<FakeDocumentOpener>();
    std::shared_ptr<FakeAppExit> exit = std::make_shared<FakeAppExit>();
    std::shared_ptr<FakeDocumentSharer> sharer = std::make_shared<FakeDocumentSharer>();
    std::shared_ptr<welmora::test::MemorySecretStore> secrets =
        std::make_shared<welmora::test::MemorySecretStore>();
    RecordingFirstProtocolMarker marker;
    std::unique_ptr<store::AppDatabase> db = std::make_unique<store::AppDatabase>(dir.dataDir());
    std::unique_ptr<services::AppServices> services;
    std::unique_ptr<views::Navigator> navigator;
};

}  // namespace welmora::test
