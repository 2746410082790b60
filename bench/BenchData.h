#pragma once

#include "store/schema/AppDatabase.h"
#include "store/files/DataDir.h"
#include "store/sql/SqliteConnection.h"
#include "support/Await.h"

#include <QTemporaryDir>

#include <memory>

namespace welmora::bench {

// A support directory with a database that has been in use for years:
// `openIssues` closed handovers still out, and `pairs` closed handovers with
// their closed returns, each protocol with its three audit entries and a seal.
class BenchData {
public:
    BenchData(int openIssues, int pairs);

    const store::DataDir& dataDir() const { return dataDir_; }
    QString databasePath() const { return dataDir_.filePath(QStringLiteral("app.db")); }
    // A fresh database object over the generated file.
    std::unique_ptr<store::AppDatabase> open() const;

private:
    QTemporaryDir dir_;
    store::DataDir dataDir_;
};

}  // namespace welmora::bench
