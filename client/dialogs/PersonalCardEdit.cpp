// The own card's editing: the profile page, the membership page and the
// question whether to save changes on closing.
#include "client/dialogs/PersonalCard.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/OrgInfoAboutCard.h"
#include "client/app/CoreManagers.h"
#include "client/framework/InputChecker.h"
#include "client/framework/InputTipWnd.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

// Counted in QString characters, line breaks included, as the signature edit holds them.
const int kSignatureLimit = 40;
// The page has the edits field1 to field5 and customInfo1 to customInfo5, which editOrgInfo looks
// up by number.
const int kCustomRows = 5;

void showTip(QWidget* anchor, const QString& text)
{
    InputTipWnd tip(text, anchor, 0);
    tip.exec();
}

// Asks the user manager each time, so the change handlers compare with what it holds now. With
// nobody signed in the result is a default-constructed UserInfo.
Orvan::UserInfo ownProfile()
{
    Orvan::UserInfo info;
    if (const User* user = User::instance(false))
        managers::users()->GetUserInfo(user->uid, info, false);
    return info;
}

} // namespace

void PersonalCard::on_btnEdit_clicked()
{
    // Filling the sex box and the signature edit can fire their change slots, so the flags are set
    // last, after all three fields are in place.
    m_pages->setCurrentIndex(ProfilePage);
    const Orvan::UserInfo info = ownProfile();
    m_editName->setText(QString::fromStdString(info.name));
    // The combo index is the stored value itself; anything outside 0 to 2 is shown as entry 0.
    m_cbxSex->setCurrentIndex(info.sex >= 0 && info.sex <= 2 ? info.sex : 0);
    m_editSign->setPlainText(QString::fromStdString(info.signature));
    m_nameChanged = false;
    m_sexChanged = false;
    // A stored signature longer than the limit was cut above: a change.
    m_signChanged = m_editSign->toPlainText() != QString::fromStdString(info.signature);
}

void PersonalCard::on_editName_textEdited(const QString&)
{
    // Qt sends textEdited for typing but not for setText, so filling the page does not land here.
    // Typing the old name back still counts as a change.
    m_nameChanged = true;
}

void PersonalCard::on_cbxSex_currentIndexChanged(int index)
{
    // Choosing the stored value again clears the flag, which is why the name has a flag of its
    // own.
    m_sexChanged = index != ownProfile().sex;
}

void PersonalCard::on_editSign_textChanged()
{
    QString value = m_editSign->toPlainText();
    if (value.length() > kSignatureLimit) {
        // The characters typed last, just before the cursor, go.
        QTextCursor cursor = m_editSign->textCursor();
        // Cuts what was just put in, not the end of the text. With 40 characters and 5 pasted at
        // position 10, the length is 45 and the cursor at 15: extra is 5, start is 10, and
        // positions 10 to 14 go.
        const int extra = value.length() - kSignatureLimit;
        const int end = cursor.position();
        const int start = std::max(0, end - extra);
        value.remove(start, end - start);
        // Needed when fewer characters stand before the cursor than must go. With length 45 and
        // the cursor at 3, the cut removes 3 and leaves 42, so the last 2 are dropped here.
        if (value.length() > kSignatureLimit)
            value.truncate(kSignatureLimit);
        // setPlainText would fire textChanged and enter this slot again.
        const QSignalBlocker quiet(m_editSign);
        m_editSign->setPlainText(value);
        cursor = m_editSign->textCursor();
        // setPlainText puts the cursor at the start; this returns it to where the cut was made.
        cursor.setPosition(std::min(start, static_cast<int>(value.length())));
        m_editSign->setTextCursor(cursor);
    }
    m_signChanged = value != QString::fromStdString(ownProfile().signature);
}

bool PersonalCard::saveProfile()
{
    // Runs before anything is sent, so a bad name also holds back a signature change.
    if (!InputChecker().isValidName(m_editName->text())) {
        showTip(m_editName, tr("输入的姓名有误，请重新输入"));
        return false;
    }
    if (m_nameChanged || m_sexChanged) {
        // Starts from the stored profile, so that the fields this page does not edit go back
        // unchanged.
        Orvan::UserInfo info = ownProfile();
        info.name = m_editName->text().trimmed().toStdString();
        info.sex = m_cbxSex->currentIndex();
        const int result = managers::users()->UpdateMyUserInfo(info);
        if (result != Orvan::OK) {
            // The page stays open with the reason; the flags stay for another try.
            msgBox(tr("提示"), QtOrvanClient::errorText(result));
            // Leaves before the signature step, so m_signChanged also stays set and the next try
            // covers both parts.
            return false;
        }
        setName(QString::fromStdString(info.name));
        setSexIcon(info.sex);
        m_nameChanged = false;
        m_sexChanged = false;
    }
    if (m_signChanged) {
        QString signature = m_editSign->toPlainText();
        // The edit allows several lines but the signature is stored as one: "a", a line break and
        // "b" become "ab", with no space put in.
        signature.remove('\r').remove('\n');
        managers::users()->SetMySignature(signature.toStdString());
        setSignature(signature);
        m_signChanged = false;
    }
    return true;
}

void PersonalCard::on_btnEditUsrInfoOK_clicked()
{
    // Without a change the page closes at once, and the name check in saveProfile does not run.
    if (!userInfoChanged() && !m_signChanged) {
        m_pages->setCurrentIndex(OrgPage);
        return;
    }
    // The page and its flags stay as they are, so the user can press OK again once signed in.
    if (!signedIn()) {
        msgBox(tr("提示"), tr("修改资料失败。"));
        return;
    }
    if (saveProfile())
        m_pages->setCurrentIndex(OrgPage);
}

void PersonalCard::on_btnEditUsrInfoCancel_clicked()
{
    // msgBox returns 1 when the user agrees to save. A failed save then keeps the page open with
    // the edits in it.
    if ((userInfoChanged() || m_signChanged) &&
        msgBox(tr("保存资料"), tr("您已经对设置做了修改，是否保存？"), true) == 1) {
        if (saveProfile())
            m_pages->setCurrentIndex(OrgPage);
        return;
    }
    m_pages->setCurrentIndex(OrgPage);
}

void PersonalCard::editOrgInfo(const Orvan::MemberInfo& member, const QStringList&)
{
    // This copy is what the edits below write to and what saveMembership sends; the caller's
    // record is not touched.
    m_member = member;
    m_pages->setCurrentIndex(MembershipPage);
    m_telNum->setText(QString::fromStdString(member.telephone));
    m_orgEmail->setText(QString::fromStdString(member.email));
    // Taken before the resize, to tell stored rows from padding. A member with 2 pairs gets 3
    // empty ones, so that each of the five rows has an entry for editCustom to write to.
    const size_t stored = m_member.custom_data.size();
    if (m_member.custom_data.size() < kCustomRows)
        m_member.custom_data.resize(kCustomRows);
    for (int row = 1; row <= kCustomRows; ++row) {
        auto* field = findChild<QLineEdit*>(QString("field%1").arg(row));
        auto* content = findChild<QLineEdit*>(QString("customInfo%1").arg(row));
        field->clear();
        content->clear();
        const auto& pair = m_member.custom_data[row - 1];
        // A pair is shown when both its parts are filled; otherwise both edits of the row stay
        // blank with their hints.
        if (static_cast<size_t>(row) <= stored && !pair.first.empty() && !pair.second.empty()) {
            field->setText(QString::fromStdString(pair.first));
            content->setText(QString::fromStdString(pair.second));
        } else {
            field->setPlaceholderText(tr("字段名称"));
            content->setPlaceholderText(tr("内容"));
        }
    }
}

void PersonalCard::on_telNum_textEdited(const QString& value)
{
    m_member.telephone = value.toStdString();
    m_orgChanged = true;
}

void PersonalCard::on_orgEmail_textEdited(const QString& value)
{
    m_member.email = value.toStdString();
    m_orgChanged = true;
}

// Rows count from 1 as in the widget names, so row 3 writes custom_data[2]. The flag content picks
// the second part of the pair, the text, over the first, the field name.
void PersonalCard::editCustom(int row, bool content, const QString& value)
{
    m_orgChanged = true;
    // Keeps the index valid when the list is shorter than the five rows, as it can be after
    // checkMembership has dropped the blank ones.
    if (row > static_cast<int>(m_member.custom_data.size()))
        return;
    auto& pair = m_member.custom_data[row - 1];
    (content ? pair.second : pair.first) = value.toStdString();
}

void PersonalCard::on_field1_textEdited(const QString& value)
{
    editCustom(1, false, value);
}
void PersonalCard::on_customInfo1_textEdited(const QString& value)
{
    editCustom(1, true, value);
}
void PersonalCard::on_field2_textEdited(const QString& value)
{
    editCustom(2, false, value);
}
void PersonalCard::on_customInfo2_textEdited(const QString& value)
{
    editCustom(2, true, value);
}
void PersonalCard::on_field3_textEdited(const QString& value)
{
    editCustom(3, false, value);
}
void PersonalCard::on_customInfo3_textEdited(const QString& value)
{
    editCustom(3, true, value);
}
void PersonalCard::on_field4_textEdited(const QString& value)
{
    editCustom(4, false, value);
}
void PersonalCard::on_customInfo4_textEdited(const QString& value)
{
    editCustom(4, true, value);
}
void PersonalCard::on_field5_textEdited(const QString& value)
{
    editCustom(5, false, value);
}
void PersonalCard::on_customInfo5_textEdited(const QString& value)
{
    editCustom(5, true, value);
}

bool PersonalCard::checkMembership()
{
    const QString tel = m_telNum->text();
    // Phone and mail may be left empty; the check applies to what is filled in.
    if (!tel.isEmpty() && !InputChecker().isValidPhone(tel.toStdString())) {
        showTip(m_telNum, tr("输入的电话号码有误，请核对后重新输入"));
        return false;
    }
    const QString mail = m_orgEmail->text().trimmed();
    if (!mail.isEmpty() && !InputChecker().isValidEmail(mail)) {
        showTip(m_orgEmail, tr("输入的邮箱地址有误，请核对后重新输入"));
        return false;
    }
    // Collected apart from m_member, so that a check failing halfway leaves the entries in step
    // with the edits on the page.
    std::vector<std::pair<std::string, std::string>> kept;
    for (size_t i = 0; i < m_member.custom_data.size(); ++i) {
        const auto& pair = m_member.custom_data[i];
        // A part made of spaces alone counts as empty, though a kept pair is stored untrimmed.
        const bool noName = QString::fromStdString(pair.first).trimmed().isEmpty();
        const bool noContent = QString::fromStdString(pair.second).trimmed().isEmpty();
        if (noName && noContent)
            continue;
        if (noName || noContent) {
            // Past the fifth row there is no edit to point at.
            if (i >= kCustomRows)
                continue;
            // The entry index starts at 0 and the widget names at 1: a missing name in entry 0
            // points the tip at field1.
            const int row = static_cast<int>(i) + 1;
            if (noName)
                showTip(findChild<QLineEdit*>(QString("field%1").arg(row)), tr("请填写自定义字段"));
            else
                showTip(findChild<QLineEdit*>(QString("customInfo%1").arg(row)),
                        tr("请填写自定义字段对应的内容"));
            return false;
        }
        kept.push_back(pair);
    }
    // Closes the gaps: with rows 1 and 3 filled and row 2 blank, two pairs remain and the third
    // row's pair becomes the second.
    m_member.custom_data = kept;
    return true;
}

bool PersonalCard::saveMembership()
{
    // Comes before the test of m_orgChanged, so the blank rows are dropped even when there is
    // nothing to send.
    if (!checkMembership())
        return false;
    if (!m_orgChanged)
        return true;
    const int result = QtOrvanClient::instance()->OrgMngr()->UpdateMemberInfo(m_member);
    // The organisation view is refreshed after the update is accepted. A refusal shows its reason
    // and still returns true, with m_orgChanged left set; false stands for a failed check.
    if (result == Orvan::OK) {
        m_orgInfo->updateItems(m_member);
        m_orgChanged = false;
    } else
        msgBox(tr("提示"), QtOrvanClient::errorText(result));
    return true;
}

void PersonalCard::on_btnEditOrgInfoOK_clicked()
{
    // An untouched page closes without the phone, mail and row checks.
    if (!m_orgChanged) {
        m_pages->setCurrentIndex(OrgPage);
        return;
    }
    if (!signedIn()) {
        msgBox(tr("提示"), tr("修改资料失败。"));
        return;
    }
    if (saveMembership())
        m_pages->setCurrentIndex(OrgPage);
}

void PersonalCard::on_btnEditOrgInfoCancel_clicked()
{
    if (m_orgChanged && msgBox(tr("保存资料"), tr("您已经对设置做了修改，是否保存？"), true) == 1) {
        if (saveMembership())
            m_pages->setCurrentIndex(OrgPage);
        return;
    }
    m_pages->setCurrentIndex(OrgPage);
}

void PersonalCard::closeEvent(QCloseEvent* event)
{
    if (!userInfoChanged() && !m_signChanged && !m_orgChanged) {
        BaseCardWnd::closeEvent(event);
        return;
    }
    // Any answer but 1 closes the card and lets the edits go with it.
    if (msgBox(tr("保存资料"), tr("您已经对设置做了修改，是否保存？"), true) != 1) {
        BaseCardWnd::closeEvent(event);
        return;
    }
    if (!signedIn()) {
        msgBox(tr("提示"), tr("修改资料失败。"));
        // An ignored close event keeps the window open, so the edits are not lost while there is
        // no sign-in.
        event->ignore();
        return;
    }
    const bool saved = (userInfoChanged() || m_signChanged) ? saveProfile() : saveMembership();
    // A failed check has already shown its tip; the card stays open so the user can correct the
    // input.
    if (!saved) {
        event->ignore();
        return;
    }
    BaseCardWnd::closeEvent(event);
}
