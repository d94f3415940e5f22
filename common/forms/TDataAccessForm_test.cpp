#include "TDataAccessForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(DataAccessForm, LayoutFollowsItsControls)
{
    TDataAccessForm& form = DataAccessForm();
    EXPECT_EQ(&form, &DataAccessForm());
    EXPECT_EQ(form.objectName(), QStringLiteral("DataAccessForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Communication"));
    EXPECT_EQ(form.width(), 420);

    auto* label = form.findChild<QLabel*>(QStringLiteral("DataAccessLabel"));
    auto* bar = form.findChild<QProgressBar*>(QStringLiteral("DataLoadProgressBar"));
    auto* check = form.findChild<QCheckBox*>(QStringLiteral("chkStopAfterNext"));
    ASSERT_TRUE(label && bar && check);
    EXPECT_EQ(label->pos(), QPoint(10, 10));
    EXPECT_EQ(bar->geometry(), QRect(10, label->y() + label->height() + 10, 400, 15));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(check->text(), QStringLiteral("Stop after next value"));
    EXPECT_EQ(check->y(), bar->y() + bar->height() + 10);
    EXPECT_EQ(check->x() + check->width(), bar->x() + bar->width());
    EXPECT_EQ(form.height(), check->y() + check->height() + 10);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 255, 102));

    EXPECT_FALSE(check->isChecked());
    form.show();
    check->click();
    EXPECT_TRUE(check->isChecked());
    form.hide();
    check->setChecked(false);

    EXPECT_EQ(form.ZemtIdTCPClient.Port, 50000);
    EXPECT_EQ(form.ZemtIdTCPClient.ConnectTimeout, 20000);
    EXPECT_FALSE(form.ZemtIdTCPClient.connected());
}
