#include "base/path.h"

#include <gtest/gtest.h>

namespace {

TEST(JoinPath, OneSlashBetweenWhateverTheDirectoryEndsWith)
{
    EXPECT_EQ(base::joinPath("/home/caixa", "Downloads"), "/home/caixa/Downloads");
    EXPECT_EQ(base::joinPath("/home/caixa//", "Downloads"), "/home/caixa/Downloads");
    EXPECT_EQ(base::joinPath("/", "tmp"), "/tmp");
    EXPECT_EQ(base::joinPath("/data", ".local/share"), "/data/.local/share");
}

} // namespace
