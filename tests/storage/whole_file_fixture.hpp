#pragma once
// A scratch folder for the whole-file tests, shared by their portable and POSIX-only files: one
// fixture class, as GoogleTest requires of one test suite.

#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace tavno::storage::testing {

class WholeFile : public ::testing::Test {
  protected:
    std::string path(const char* name) const { return folder.filePath(name).toStdString(); }
    QStringList folder_entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
};

}  // namespace tavno::storage::testing
