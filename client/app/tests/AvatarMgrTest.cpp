// Photo loading of the avatar manager from the photo files of a signed-in
// account (the core hands out their paths only while logged in): the queue
// holds a user once, painted rows ask for their photos, the cache is bounded.
#include "client/app/AvatarMgr.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "core/client/UserMngr.h"
#include "testing/TempDir.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace avatar_mgr_test {

namespace {

// Set while static objects are initialized, before gtest runs a test, so SetUpTestSuite can sign
// in through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// The path exists only while an account is signed in, so a test calls this from its body, after
// SetUpTestSuite has run.
QString photoPath(uint32_t uid)
{
    return QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserPhotoPath(uid, false));
}

// A 64 x 64 photo file where the core keeps the user's photo.
void writePhoto(uint32_t uid)
{
    const QString path = photoPath(uid);
    // A failed ASSERT leaves this helper and not the test that called it; a caller that must stop
    // too wraps the call in ASSERT_NO_FATAL_FAILURE, as the cache test does.
    ASSERT_FALSE(path.isEmpty());
    // QImage::save creates no folders and would fail on a fresh account without this.
    QDir().mkpath(QFileInfo(path).path());
    QImage photo(64, 64, QImage::Format_ARGB32);
    // The tests recognise a loaded photo by this colour, which no transparent corner can have.
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(path, "PNG"));
}

// The first argument of avatarUpdate is the user's id; the ids come back in the order the signals
// were emitted, which is how the tests check the reading order.
std::vector<unsigned> announced(const QSignalSpy& spy)
{
    std::vector<unsigned> uids;
    for (const QList<QVariant>& call : spy)
        uids.push_back(call.at(0).toUInt());
    return uids;
}

// The tests of a round share one account and one manager, so files, cached photos and waiting
// requests outlast the test that made them. A test therefore uses ids whose state it knows, and
// counts the queue from its length at the start where others may still wait.
class AvatarMgrTest : public ::testing::Test {
protected:
    // Each round of the process (--gtest_repeat) with an account and a manager
    // of its own: the last round's photos are on its account's disk and in
    // the manager's cache.
    static void SetUpTestSuite()
    {
        // Static, so that it survives from one --gtest_repeat round to the next. Round 1 gives the
        // suffix 1001, and the number keeps its length up to round 8999, suffix 9999.
        static int rounds = 0;
        ++rounds;
        // Must come before the first fixture is built, because a fixture binds its reference to
        // the manager that exists then.
        delete AvatarMgr::instance(false);
        ASSERT_TRUE(session->signIn("1360000" + std::to_string(1000 + rounds), 50001, "孙悦"));
    }
    static void TearDownTestSuite() { session->signOut(); }

    // Bound anew for each test, after SetUpTestSuite has deleted the last round's manager, so it
    // does not dangle in a repeated run.
    AvatarMgr& avatars = *AvatarMgr::instance(true);
};

TEST_F(AvatarMgrTest, deferredRequestsAreServedByTheTimerAndCachedPhotosAreNotAskedAgain)
{
    writePhoto(101);
    writePhoto(102);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    // True means the photo is not in the cache and the request was accepted; it does not mean that
    // anything was read yet.
    EXPECT_TRUE(avatars.requestAvatar(101, true));
    EXPECT_TRUE(avatars.requestAvatar(102, true));
    EXPECT_TRUE(avatars.hasLoadTimer());
    // The timer needs a running event loop, and none has run since the requests. The reading
    // starts inside waitFor.
    EXPECT_TRUE(updates.isEmpty());
    ASSERT_TRUE(ovtest::waitFor([&] { return updates.size() >= 2; }, 5000));
    EXPECT_EQ((std::vector<unsigned>{101, 102}), announced(updates));
    // Once cached, a photo is refused for a deferred and for an immediate request alike, so a
    // caller cannot cause a second read.
    EXPECT_FALSE(avatars.requestAvatar(101, true));
    EXPECT_FALSE(avatars.requestAvatar(102, false));
}

TEST_F(AvatarMgrTest, afterStopTimerTheNextDeferredRequestServesTheWaitingOnesToo)
{
    writePhoto(201);
    writePhoto(202);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    EXPECT_TRUE(avatars.requestAvatar(201, true));
    // Stops the timer but keeps the queue: 201 goes on waiting, with nothing to serve it until
    // another deferred request starts the timer again.
    avatars.stopTimer();
    EXPECT_FALSE(avatars.hasLoadTimer());
    EXPECT_TRUE(avatars.requestAvatar(202, true));
    EXPECT_TRUE(avatars.hasLoadTimer());
    ASSERT_TRUE(ovtest::waitFor([&] { return updates.size() >= 2; }, 5000));
    // 201 comes first although the timer that serves it was started by 202: the queue is read in
    // the order of asking.
    EXPECT_EQ((std::vector<unsigned>{201, 202}), announced(updates));
}

TEST_F(AvatarMgrTest, anImmediateRequestReadsAtOnceAndStartsNoTimer)
{
    // A timer left running by an earlier test would make the hasLoadTimer check at the end fail.
    avatars.stopTimer();
    writePhoto(301);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    EXPECT_TRUE(avatars.requestAvatar(301, false));
    // No event loop has run since the request, so the signal was emitted inside requestAvatar
    // itself.
    EXPECT_EQ(std::vector<unsigned>{301}, announced(updates));
    // There is no file for 302. An immediate request that finds none is not remembered, so the
    // second one is accepted as well and neither emits an update. A deferred request behaves
    // differently once it has been served; see user 702 below.
    EXPECT_TRUE(avatars.requestAvatar(302, false));
    EXPECT_TRUE(avatars.requestAvatar(302, false));
    EXPECT_EQ(1, updates.size());
    EXPECT_FALSE(avatars.hasLoadTimer());
}

// A square photo shows in the same disc as the built-in person.
TEST_F(AvatarMgrTest, aPhotoIsShownRoundLikeTheBuiltInPictures)
{
    writePhoto(1701);
    ASSERT_TRUE(avatars.requestAvatar(1701, false));
    // An empty size asks for the photo as it is cached, without scaling.
    const QImage photo = avatars.userAvatar(1701, QSize());
    ASSERT_FALSE(photo.isNull());
    const QImage person = avatars.builtinAvatar(AvatarMgr::Person, photo.size());
    const int side = photo.width();
    ASSERT_EQ(side, photo.height());
    struct Point {
        const char* name;
        QPoint at;
    };
    // With a side of 40 the points are (1,1), (38,38), (20,1) and (20,20). The disc has a radius
    // of about 20: the corners lie some 26 from the centre and fall outside, the top edge lies
    // about 19 away and falls inside.
    for (const Point& p : {Point{"corner", {1, 1}}, Point{"other corner", {side - 2, side - 2}},
                           Point{"top edge", {side / 2, 1}}, Point{"centre", {side / 2, side / 2}}}) {
        // Compares shown against not shown, with 128 as the limit, so the smoothed rims of the two
        // discs need not have equal alpha values.
        EXPECT_EQ(qAlpha(person.pixel(p.at)) > 128, qAlpha(photo.pixel(p.at)) > 128) << p.name;
    }
    // The comparison above would also pass if both pictures were square, so the corner is checked
    // by itself.
    EXPECT_EQ(0, qAlpha(photo.pixel(1, 1)));
    EXPECT_EQ(QColor(Qt::darkCyan), photo.pixelColor(side / 2, side / 2));
}

TEST_F(AvatarMgrTest, aPhotoFileThatIsNoPictureIsDeletedSoThatItIsFetchedAgain)
{
    const QString path = photoPath(401);
    QDir().mkpath(QFileInfo(path).path());
    ovtest::writeFile(path.toStdString(), "not a picture");
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    // Still true, since the result tells that the request was accepted and not that a photo was
    // loaded. The bad file is gone by the time the call returns; left there, it would be found
    // again at each later request.
    EXPECT_TRUE(avatars.requestAvatar(401, false));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(updates.isEmpty());
}

TEST_F(AvatarMgrTest, aUserAskedForOftenWaitsInTheQueueOnceAndIsReadOnce)
{
    avatars.stopTimer();
    writePhoto(501);
    writePhoto(502);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    // Earlier tests may have left requests waiting, so the queue is measured against this count
    // and not against zero.
    const int before = avatars.queuedRequests();
    for (int i = 0; i < 3; ++i) {
        // A user already waiting is answered with true as well, but adds no entry: six calls here
        // make the queue longer by two.
        EXPECT_TRUE(avatars.requestAvatar(501, true));
        EXPECT_TRUE(avatars.requestAvatar(502, true));
    }
    EXPECT_EQ(before + 2, avatars.queuedRequests());
    ASSERT_TRUE(ovtest::waitFor([&] { return avatars.queuedRequests() == 0; }, 5000));
    std::vector<unsigned> ours = announced(updates);
    // The wait above also served requests left by other tests, whose updates the spy recorded;
    // they are dropped before the order is compared.
    ours.erase(
        std::remove_if(ours.begin(), ours.end(), [](unsigned uid) { return uid != 501 && uid != 502; }),
        ours.end());
    EXPECT_EQ((std::vector<unsigned>{501, 502}), ours);
}

TEST_F(AvatarMgrTest, aRowPaintedWithoutAPhotoShowsThePersonAndAsksForItOnce)
{
    avatars.stopTimer();
    writePhoto(601);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    const QImage person = avatars.builtinAvatar(AvatarMgr::Person, QSize(26, 26));
    const int before = avatars.queuedRequests();
    // A null widget means there is nothing to repaint later. The call itself puts the user in the
    // queue, and the second call finds the user there already.
    EXPECT_EQ(person, avatars.shownAvatar(601, QSize(26, 26), nullptr));
    EXPECT_EQ(person, avatars.shownAvatar(601, QSize(26, 26), nullptr));
    EXPECT_EQ(before + 1, avatars.queuedRequests());
    ASSERT_TRUE(updates.wait(ovtest::scaled(5000)));
    // The same call that gave the person now gives the photo, as the read has put it in the cache.
    EXPECT_NE(person, avatars.shownAvatar(601, QSize(26, 26), nullptr));
}

// A widget that paints one user's avatar and counts its paints.
class AvatarRow : public QWidget {
public:
    explicit AvatarRow(uint32_t uid) : m_uid(uid) { resize(40, 40); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter painter(this);
        // The painter's widget is handed over so that the manager knows whom to repaint once the
        // photo is read. Painting is thus also what asks for the photo. The 26 x 26 picture is
        // stretched over the 40 x 40 row.
        painter.drawImage(rect(), AvatarMgr::instance(true)->shownAvatar(m_uid, QSize(26, 26),
                                                                           AvatarMgr::paintedWidget(&painter)));
    }

private:
    uint32_t m_uid;
};

// The photo read repaints the row that showed its user, and no other one.
TEST_F(AvatarMgrTest, aPhotoReadRepaintsOnlyTheWidgetsThatShowItsUser)
{
    avatars.stopTimer();
    writePhoto(611);
    // No photo file is written for 612, so this row's own request ends without an update and gives
    // no reason to paint it again.
    AvatarRow other(612);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_TRUE(ovtest::waitFor([&] { return other.paints > 0; }, 5000));
    // Taken after the row is exposed and painted, so that the paints of showing it are not
    // mistaken for a repaint caused by the photo of 611.
    const int otherPaints = other.paints;

    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    AvatarRow shown(611);
    shown.move(60, 0);
    shown.show();
    // The first paint shows the person and asks for the photo; the second follows when the photo
    // has been read.
    ASSERT_TRUE(ovtest::waitFor([&] { return shown.paints >= 2; }, 5000)) << "painted again with the photo";
    EXPECT_EQ(std::vector<unsigned>{611}, announced(updates));
    EXPECT_EQ(otherPaints, other.paints);
    EXPECT_NE(avatars.builtinAvatar(AvatarMgr::Person, QSize(26, 26)),
              avatars.shownAvatar(611, QSize(26, 26), nullptr));
}

// A photo not on disk is asked of the server once: rows painted again do not
// ask again until it arrives, or until the next sign-in.
TEST_F(AvatarMgrTest, aPhotoNotOnDiskIsAskedOfTheServerOncePerSignIn)
{
    // The test needs both files missing. An id that another test writes a photo for would break
    // it.
    ASSERT_FALSE(QFileInfo::exists(photoPath(701)));
    ASSERT_FALSE(QFileInfo::exists(photoPath(702)));
    avatars.stopTimer();
    EXPECT_TRUE(avatars.requestAvatar(701, true));
    EXPECT_TRUE(avatars.requestAvatar(702, true));
    // An empty queue means both files were looked for and not found; from here on the two users
    // count as asked for.
    ASSERT_TRUE(ovtest::waitFor([&] { return avatars.queuedRequests() == 0; }, 5000));
    const QImage person = avatars.builtinAvatar(AvatarMgr::Person, QSize(26, 26));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(person, avatars.shownAvatar(701, QSize(26, 26), nullptr));
        // False although nothing is cached: a request served without finding a file is remembered,
        // and repeated asking is refused.
        EXPECT_FALSE(avatars.requestAvatar(702, false));
    }
    EXPECT_EQ(0, avatars.queuedRequests());

    writePhoto(701);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    QtOrvanClient* client = QtOrvanClient::instance();
    // The second argument is the result: 0 stands for a photo that arrived, and another test sends
    // 1 for a failure.
    emit client->userPhotoUpdate(701, 0);
    // Delivers what the signal posted to the manager at once, without running the event loop, so
    // no timer can do the reading instead.
    QCoreApplication::sendPostedEvents(&avatars);
    EXPECT_EQ(std::vector<unsigned>{701}, announced(updates));
    EXPECT_NE(person, avatars.shownAvatar(701, QSize(26, 26), nullptr));

    // A successful sign-in forgets which users were asked for, so 702 is accepted again. That
    // request is still waiting when the test ends.
    emit client->login(0);
    QCoreApplication::sendPostedEvents(&avatars);
    EXPECT_TRUE(avatars.requestAvatar(702, true));
}

TEST_F(AvatarMgrTest, theCacheKeepsTheNewestPhotosUpToItsBound)
{
    const uint32_t first = 10000;
    // Ten more than the cache holds, so the ten oldest of these photos, and whatever was cached
    // before them, must give way.
    const uint32_t count = AvatarMgr::kCachedPhotos + 10;
    for (uint32_t uid = first; uid < first + count; ++uid) {
        // Stops at the first photo that cannot be written, where a plain call would go on through
        // the whole loop.
        ASSERT_NO_FATAL_FAILURE(writePhoto(uid));
        avatars.requestAvatar(uid, true);
    }
    ASSERT_TRUE(ovtest::waitFor([&] { return avatars.queuedRequests() == 0; }, 30000));
    EXPECT_EQ(AvatarMgr::kCachedPhotos, avatars.cachedPhotos());
    // The last id read is still cached and is refused; the first one was pushed out and is
    // accepted again.
    EXPECT_FALSE(avatars.requestAvatar(first + count - 1, true));
    EXPECT_TRUE(avatars.requestAvatar(first, true));
    // Empties the queue again, so the request just made is not left to a later test.
    EXPECT_TRUE(ovtest::waitFor([&] { return avatars.queuedRequests() == 0; }, 5000));
}

struct BuiltinCase {
    const char* name;
    int index;
    QSize size;
    QSize expected; // empty: a null image
};

// Built-in pictures need no account, so this fixture does not sign in.
class AvatarMgrBuiltinTest : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(AvatarMgrBuiltinTest, aBuiltInPictureIsScaledToExactlyTheSizeAsked)
{
    const BuiltinCase& c = GetParam();
    const QImage image = AvatarMgr::instance(true)->builtinAvatar(c.index, c.size);
    EXPECT_EQ(c.expected.isEmpty(), image.isNull());
    // A null image reports a size of 0 x 0 whereas QSize() is -1 x -1, so the empty expectation is
    // translated before comparing.
    EXPECT_EQ(c.expected.isEmpty() ? QSize(0, 0) : c.expected, image.size());
}

// The valid indexes are 0 to 6, and the rows with -1 and 7 probe both ends. A size with one zero
// side, such as 0 x 40, counts as empty and leaves the picture at its 100 x 100. A 30 x 20 request
// is met exactly, without keeping the proportions.
INSTANTIATE_TEST_SUITE_P(AvatarMgrTest, AvatarMgrBuiltinTest,
                         ::testing::Values(BuiltinCase{"personAsPacked", 0, QSize(), QSize(100, 100)},
                                           BuiltinCase{"groupScaled", 1, QSize(26, 26), QSize(26, 26)},
                                           BuiltinCase{"topicAspectIgnored", 6, QSize(30, 20), QSize(30, 20)},
                                           BuiltinCase{"emptySizeIsNotScaled", 3, QSize(0, 40),
                                                       QSize(100, 100)},
                                           BuiltinCase{"belowTheTable", -1, QSize(26, 26), QSize()},
                                           BuiltinCase{"pastTheTable", 7, QSize(), QSize()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AvatarMgrTest, theSevenBuiltInPicturesDiffer)
{
    QSet<QByteArray> seen;
    for (int index = AvatarMgr::Person; index < AvatarMgr::BuiltinCount; ++index) {
        // In this format a row of 20 pixels takes 80 bytes with no padding, so comparing the raw
        // bytes compares pixels and nothing else.
        const QImage image =
            avatars.builtinAvatar(index, QSize(20, 20)).convertToFormat(QImage::Format_ARGB32);
        // Copies the bytes, which the set needs because the image is gone after this pass of the
        // loop.
        const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
        EXPECT_FALSE(seen.contains(bits)) << index;
        seen.insert(bits);
    }
}

TEST_F(AvatarMgrTest, aUserWithoutACachedPhotoShowsThePersonThenTheLoadedPhoto)
{
    const QSize size(26, 26);
    // An earlier test loaded 501, but the cache test has since pushed it out with newer photos.
    // Moved ahead of the cache test, this line would meet the photo and not the person.
    EXPECT_EQ(avatars.builtinAvatar(AvatarMgr::Person, size), avatars.userAvatar(501, size));
    writePhoto(501);
    ASSERT_TRUE(avatars.requestAvatar(501, false));
    const QImage photo = avatars.userAvatar(501, QSize());
    // The 64 x 64 file is kept in the cache at 40 x 40.
    EXPECT_EQ(QSize(40, 40), photo.size());
    EXPECT_EQ(QColor(Qt::darkCyan).rgb(), photo.pixel(20, 20));
    EXPECT_EQ(size, avatars.userAvatar(501, size).size());
    EXPECT_EQ(QColor(Qt::darkCyan).rgb(), avatars.userAvatar(501, size).pixel(13, 13));
}

TEST(AvatarMgrGreyTest, eachPixelBecomesTheGreyOfItsGreenValue)
{
    QImage colour(3, 2, QImage::Format_ARGB32);
    colour.setPixel(0, 0, qRgb(10, 200, 30));
    colour.setPixel(1, 0, qRgb(255, 0, 255));
    colour.setPixel(2, 0, qRgba(0, 0, 0, 0));
    // The alpha of 128 plays no part: the grey is the plain green value, 120.
    colour.setPixel(0, 1, qRgba(90, 120, 150, 128));
    colour.setPixel(1, 1, qRgb(0, 255, 0));
    colour.setPixel(2, 1, qRgb(7, 64, 7));
    const QImage grey = AvatarMgr::toGrey(colour);
    EXPECT_EQ(QImage::Format_Indexed8, grey.format());
    // Without a colour table the index itself is the grey level, and Qt shows such a picture as a
    // grey ramp, which the conversion below relies on.
    EXPECT_EQ(0, grey.colorCount());
    EXPECT_EQ(colour.size(), grey.size());
    const int expected[2][3] = {{200, 0, 0}, {120, 255, 64}};
    const QImage shown = grey.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(expected[y][x], grey.pixelIndex(x, y)) << x << "," << y;
            const int g = expected[y][x];
            EXPECT_EQ(qRgb(g, g, g), shown.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(AvatarMgrGreyTest, aPictureOfAnotherDepthIsConvertedFirst)
{
    // Three bytes a pixel, where the other pictures have four: read without a conversion, the
    // green values would come from the wrong bytes.
    QImage colour(4, 4, QImage::Format_RGB888);
    colour.fill(QColor(40, 160, 220));
    const QImage grey = AvatarMgr::toGrey(colour);
    ASSERT_EQ(QSize(4, 4), grey.size());
    EXPECT_EQ(160, grey.pixelIndex(3, 3));
    EXPECT_TRUE(AvatarMgr::toGrey(QImage()).isNull());
}

TEST(AvatarMgrGreyTest, theGreyVersionOfA42PixelAvatarKeepsEveryPixelInPlace)
{
    // Rows of an 8-bit picture 42 wide are padded to 44 bytes: each row must
    // start at its own scan line.
    QImage colour(42, 42, QImage::Format_ARGB32);
    // Neighbours differ by 5 across and by 3 down, so a picture that slips by the two padding
    // bytes in each row no longer matches from the second row on.
    for (int y = 0; y < 42; ++y) {
        for (int x = 0; x < 42; ++x)
            colour.setPixel(x, y, qRgb(0, (x * 5 + y * 3) % 256, 0));
    }
    const QImage grey = AvatarMgr::toGrey(colour);
    ASSERT_EQ(QSize(42, 42), grey.size());
    for (int y = 0; y < 42; ++y) {
        for (int x = 0; x < 42; ++x)
            ASSERT_EQ(qGreen(colour.pixel(x, y)), grey.pixelIndex(x, y)) << x << "," << y;
    }
}

TEST_F(AvatarMgrTest, drawAvatarIsGreyWhileLoggedOutAndInColourWhileLoggedIn)
{
    QImage photo(10, 10, QImage::Format_ARGB32);
    photo.fill(QColor(200, 60, 20));
    QImage canvas(10, 10, QImage::Format_ARGB32);
    // The test owns this user and deletes it at the end. drawAvatar gets no login state from its
    // caller but follows the loggedIn flag set here.
    std::unique_ptr<User> user(User::instance(true));
    user->loggedIn = false;
    {
        QPainter painter(&canvas);
        AvatarMgr::drawAvatar(&painter, 0, 0, 10, 10, photo);
    }
    // The green value of the photo, 60, in all three channels.
    EXPECT_EQ(qRgb(60, 60, 60), canvas.pixel(5, 5));
    user->loggedIn = true;
    {
        // The painter lives in a block of its own so that it has finished with the canvas before
        // the pixel is read.
        QPainter painter(&canvas);
        AvatarMgr::drawAvatar(&painter, 0, 0, 10, 10, photo);
    }
    EXPECT_EQ(qRgb(200, 60, 20), canvas.pixel(5, 5));
    {
        QPainter painter(&canvas);
        // The user is still logged in here: this function draws grey whatever the login state.
        AvatarMgr::drawGreyAvatar(&painter, 0, 0, 10, 10, photo);
    }
    EXPECT_EQ(qRgb(60, 60, 60), canvas.pixel(5, 5));
}

TEST(AvatarMgrGreyTest, drawnGreyKeepsTheTransparentCornersOfARoundAvatar)
{
    QImage round(20, 20, QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    {
        QPainter painter(&round);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 150, 90));
        painter.drawEllipse(0, 0, 20, 20);
    }
    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        AvatarMgr::drawGreyAvatar(&painter, 0, 0, 20, 20, round);
    }
    // toGrey drops the alpha and turns a transparent pixel into black, so the drawing has to take
    // the transparency from the source picture; otherwise these corners would be black on the
    // white canvas.
    EXPECT_EQ(qRgb(255, 255, 255), canvas.pixel(0, 0));
    EXPECT_EQ(qRgb(255, 255, 255), canvas.pixel(19, 19));
    EXPECT_EQ(qRgb(150, 150, 150), canvas.pixel(10, 10));
}

TEST_F(AvatarMgrTest, aPhotoUpdateEventReloadsTheCachedPhotoUnlessItFailed)
{
    writePhoto(601);
    // Puts the old photo in the cache. Overwriting the file afterwards does not change what is
    // shown until an update event makes the manager read it again.
    ASSERT_TRUE(avatars.requestAvatar(601, false));
    QImage blue(64, 64, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(photoPath(601), "PNG"));
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    QtOrvanClient* client = QtOrvanClient::instance();
    // A failed update must leave the cached photo alone, even though the file on disk is already
    // another one.
    emit client->userPhotoUpdate(601, 1);
    QCoreApplication::sendPostedEvents(&avatars);
    EXPECT_TRUE(updates.isEmpty());
    EXPECT_EQ(QColor(Qt::darkCyan).rgb(), avatars.userAvatar(601, QSize()).pixel(20, 20));
    emit client->userPhotoUpdate(601, 0);
    QCoreApplication::sendPostedEvents(&avatars);
    EXPECT_EQ(1, updates.size());
    EXPECT_EQ(QColor(Qt::blue).rgb(), avatars.userAvatar(601, QSize()).pixel(20, 20));
}

} // namespace

} // namespace avatar_mgr_test
