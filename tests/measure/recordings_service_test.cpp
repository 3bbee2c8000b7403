// The measurement service's access control, recorder, recordings and device configuration,
// served in-process against the emulated device.
#include "ReplyChecks.h"
#include "ServiceRig.h"
#include "tests/recording/EventLogFile.h"
#include "tests/support/ServerProcess.h"

#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = boost::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Registers the event log environment with gtest once for this binary; the ending test reads its
// records.
[[maybe_unused]] const auto* const eventLogFile = ::testing::AddGlobalTestEnvironment(new recordingtest::EventLogFile);
using recordingtest::EventLogFile;

// Reads a whole file as bytes; a file that cannot be opened yields an empty string, so a log that
// does not exist yet counts no rows.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, so hand-made recordings can be written into a fresh rig's
// tree.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << text;
}

// Polls until the recorder reports itself idle (bounded: a recording here lasts seconds).
std::string waitUntilIdle(ServiceRig& rig)
{
    // Polls logger.xml every 50 ms and returns the first listing that shows the recorder inactive;
    // after 30 seconds it throws with the last reply, so a recording that never ends fails the
    // test instead of blocking it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        HttpReply reply = rig.get("logger.xml");
        if (reply.body.find("<loggerStatus active=\"false\"/>") != std::string::npos)
            return reply.body;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the recording did not end: " + reply.body);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Throws unless the log folder holds exactly one entry; in a fresh rig just after a start, that
// entry is the new recording's folder.
std::string onlyFolderName(const fs::path& logs)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(logs))
        names.push_back(entry.path().filename().string());
    if (names.size() != 1)
        throw std::runtime_error("expected one measurement folder");
    return names.front();
}

// Interval 200 ms and 3 samples of item 3 and of the serial's path.
const std::string startThree = "logger.xml?action=start&interval=200&samples=3&3&:$DEVICE:$SYSTEM:$SERIAL";

TEST(RecordingService, ThreeSampleRecordingFromStartToDownload)
{
    ServiceRig rig;
    // Connecting first means the start does not have to connect.
    ASSERT_THAT(rig.get("structure.xml").body, HasSubstr("status=\"connected\""));

    const HttpReply started = rig.get(startThree);
    EXPECT_EQ(started.status, 200u);
    EXPECT_EQ(started.header("Content-Type"), "text/xml");
    EXPECT_THAT(started.body, HasSubstr("<?xml version=\"1.0\"?><logger action=\"start\" samples=\"3\"><loggerStatus "
                                        "active=\"true\""));
    const std::string name = onlyFolderName(rig.logs);
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9]{8}T[0-9]{6}"))) << name;
    // Listed while it runs, with a summary that does not exist yet.
    EXPECT_THAT(started.body, HasSubstr("<logfiles name=\"" + name + "\""));
    // The running recording is listed already, with "?" in every summary attribute because no
    // summary has been written yet.
    EXPECT_THAT(started.body, HasSubstr("<summary interval=\"?\" samples=\"?\" serial=\"?\"/>"));

    const std::string after = waitUntilIdle(rig);
    // The idle listing starts with the inactive status and then this recording's folder.
    EXPECT_THAT(after, HasSubstr("<logger><loggerStatus active=\"false\"/><directory><logfiles name=\"" + name));
    EXPECT_THAT(after, HasSubstr("<summary interval=\"200\" samples=\"3\" serial=\"SN-000123\"/>"));

    const HttpReply zdat = rig.get("logfiles/" + name + ".zdat");
    EXPECT_EQ(zdat.status, 200u);
    EXPECT_EQ(zdat.header("Content-Type"), "application/zdat");
    // The download joins the measurement header, the device structure, the rows and the summary
    // into one zdat document.
    EXPECT_THAT(zdat.body, ::testing::StartsWith("<?xml version=\"1.0\"?><zdat version=\"2.1\"><measurement time=\""));
    EXPECT_THAT(zdat.body, HasSubstr("interval=\"200\" samples=\"3\"/><structure><folder name=\"$DEVICE\">"));
    // The value paths follow the recorded items in order, item 3 coming out as the uptime path.
    EXPECT_THAT(zdat.body, HasSubstr("<samples><value path=\":$DEVICE:$SYSTEM:UPTIME\"/><value "
                                     "path=\":$DEVICE:$SYSTEM:$SERIAL\"/><row dtime=\"0000000."));
    EXPECT_EQ(countOf(zdat.body, "3600 SN-000123</row>"), 3);
    EXPECT_THAT(zdat.body,
                ::testing::EndsWith("</samples><summary interval=\"200\" samples=\"3\" serial=\"SN-000123\"/></zdat>"));
    EXPECT_TRUE(wellFormed(zdat.body));
    // The name without its extension names the same folder.
    EXPECT_EQ(rig.get("logfiles/" + name).body, zdat.body);

    // The listing of all recordings begins with this one and its size.
    const HttpReply list = rig.get("logfiles.xml");
    EXPECT_THAT(list.body, ::testing::StartsWith("<?xml version=\"1.0\"?><logfiles><directory><logfiles name=\"" +
                                                 name + "\" size=\""));
}

TEST(RecordingService, StoppedRecordingGivesAWellFormedDocument)
{
    ServiceRig rig;
    rig.get("structure.xml");
    // 1000 samples at 50 ms keep the recording running while the test downloads and then stops it.
    rig.get("logger.xml?action=start&interval=50&samples=1000&1&2");
    const std::string name = onlyFolderName(rig.logs);
    const fs::path log = rig.logs / name / "0.log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits up to 30 seconds for two rows in the log.
    while (countOf(readFile(log), "<row ") < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // While it runs: the open log file comes out closed, the summary with "?".
    const HttpReply running = rig.get("logfiles/" + name + ".zdat");
    // The download of a running recording is well-formed though its log is still open, and its
    // summary is all "?".
    EXPECT_TRUE(wellFormed(running.body)) << running.body;
    EXPECT_THAT(running.body, HasSubstr("<summary interval=\"?\" samples=\"?\" serial=\"?\"/></zdat>"));

    EXPECT_THAT(rig.get("logger.xml?action=stop").body, HasSubstr("<logger action=\"stop\""));
    waitUntilIdle(rig);
    const HttpReply stopped = rig.get("logfiles/" + name + ".zdat");
    EXPECT_TRUE(wellFormed(stopped.body)) << stopped.body;
    const int rows = countOf(stopped.body, "<row ");
    EXPECT_GE(rows, 2);
    // The log file has no closing element even after the stop; the download supplies it.
    EXPECT_THAT(readFile(log), Not(HasSubstr("</samples>")));
    // The summary counts the rows.
    EXPECT_THAT(stopped.body, HasSubstr("<summary interval=\"50\" samples=\"" + std::to_string(rows) +
                                        "\" serial=\"SN-000123\"/></zdat>"));
}

// Whatever ends a recording, the listing and the download count the rows it wrote, and every
// row holds the values the device reported.
TEST(RecordingService, EveryEndingCountsTheRowsInTheListingAndTheDownload)
{
    // One pass for each way a recording can end: its sample count, a stop request, the service
    // stopping, the device hanging up.
    enum class End { countReached, stop, serviceStopped, unplugged };
    for (const End end : {End::countReached, End::stop, End::serviceStopped, End::unplugged}) {
        SCOPED_TRACE(static_cast<int>(end));
        ServiceRig rig;
        rig.get("structure.xml");
        // Only the count-reached case uses a small count; the others use 100000, so only their own
        // ending stops them.
        const std::string samples = end == End::countReached ? "3" : "100000";
        rig.get("logger.xml?action=start&interval=50&samples=" + samples + "&1&3&4");
        const std::string name = onlyFolderName(rig.logs);
        const fs::path log = rig.logs / name / "0.log";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (countOf(readFile(log), "<row ") < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        switch (end) {
        case End::stop: rig.get("logger.xml?action=stop"); break;
        case End::serviceStopped: // as SIGTERM and SIGHUP do
            // stop(true) ends the server, and start brings it back so that the listing and the
            // download can still be fetched.
            rig.server->stop(true);
            rig.server->start();
            break;
        // The emulator hangs up, which the recorder meets as the device leaving.
        case End::unplugged: rig.emulator.hangUp(); break;
        default: break;
        }
        const std::string listing = waitUntilIdle(rig);
        const std::string zdat = rig.get("logfiles/" + name + ".zdat").body;
        const int rows = countOf(zdat, "<row ");
        EXPECT_GE(rows, 2);
        if (end == End::countReached) {
            EXPECT_EQ(rows, 3);
        }
        // Every row must hold the same serial and four values, so this count equals the row count
        // only if no row holds anything else.
        EXPECT_EQ(countOf(zdat, "\">SN-000123 3600 1.5 2.5 3.5 4.5</row>"), rows) << zdat;
        const std::string summary =
            "<summary interval=\"50\" samples=\"" + std::to_string(rows) + "\" serial=\"SN-000123\"/>";
        EXPECT_THAT(zdat, ::testing::EndsWith(summary + "</zdat>"));
        EXPECT_THAT(listing, HasSubstr(summary));
        // Only the device's leaving is reported.
        EXPECT_EQ(countOf(EventLogFile::records(), (rig.logs / name).string()), end == End::unplugged ? 1 : 0);
    }
}

// An interval or a sample count starts a recording only as a whole decimal number above 0;
// anything else answers the conversion error and starts nothing.
TEST(RecordingService, RecordingParametersArePositiveWholeNumbers)
{
    // Each case gives an interval, a sample count and whether the start must succeed.
    struct Case {
        const char* interval;
        const char* samples;
        bool starts;
    };
    const Case cases[] = {
        // Each start records until it is stopped.
        {"1", "2147483647", true}, // the smallest and the largest
        {"2147483647", "1", true},
        {"+1000", "+5", true}, // a plus sign, as the numbers were read before
        {"0", "3", false},
        {"1000", "0", false},
        {"-100", "3", false},
        {"1000", "-1", false},
        {"-0", "3", false},
        {"1000", "+0", false},
        {"1000", "3x", false},
        {"5x", "3", false},
        {"", "3", false},
        {"1000", "", false},
        {"2147483648", "3", false}, // one beyond the largest
        {"1000", "99999999999", false},
        {"1000", "-2147483649", false},
        {"%201000", "3", false}, // parameters are not decoded
        {"1.5", "3", false},
        {"1000", "0x10", false},
    };
    // One rig serves every case; each successful start is stopped and awaited, so the next start
    // finds the recorder idle.
    ServiceRig rig;
    for (const Case& c : cases) {
        const std::string query = std::string("action=start&interval=") + c.interval + "&samples=" + c.samples + "&1";
        const HttpReply reply = rig.get("logger.xml?" + query);
        if (c.starts) {
            EXPECT_EQ(reply.status, 200u) << query;
            EXPECT_THAT(reply.body, HasSubstr("<loggerStatus active=\"true\"")) << query;
            // The reply echoes the interval as msInterval, without the leading plus sign.
            EXPECT_THAT(reply.body, HasSubstr(std::string("msInterval=\"") +
                                              (c.interval[0] == '+' ? c.interval + 1 : c.interval) + "\""))
                << query;
            rig.get("logger.xml?action=stop");
            waitUntilIdle(rig);
            continue;
        }
        // A refused number answers 500 with the conversion error's text.
        EXPECT_EQ(reply.status, 500u) << query;
        EXPECT_THAT(reply.body, HasSubstr("bad lexical cast: source type value could not be interpreted as target"))
            << query;
        // After a refusal the recorder is still inactive.
        EXPECT_THAT(rig.get("logger.xml").body, HasSubstr("<loggerStatus active=\"false\"/>")) << query;
    }
    // A blank around the number, which only a body can carry.
    for (const char* body : {"action=start&interval= 5&samples=3&1", "action=start&interval=5&samples=3 &1"}) {
        // A query cannot carry a raw blank, so these cases go in a form body; a blank before or
        // after the number is refused.
        const HttpReply reply = rig.post("logger.xml", body, "application/x-www-form-urlencoded");
        EXPECT_EQ(reply.status, 500u) << body;
    }
    // Refused starts leave no folder, so only the starting cases add to this count.
    int folders = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(rig.logs))
        ++folders;
    EXPECT_EQ(folders, 3); // one for each start
}

TEST(RecordingService, BadNumbersStartNothing)
{
    ServiceRig rig;
    // Without its log folder the recorder cannot start and nothing can be listed.
    fs::remove_all(rig.logs);
    // With the log folder removed, both the start and the listing answer 500.
    EXPECT_EQ(rig.get("logger.xml?action=start&interval=1000&samples=3&1").status, 500u);
    EXPECT_EQ(rig.get("logfiles.xml").status, 500u);
    // The folder is restored, so the next listings are empty rather than failing.
    fs::create_directories(rig.logs);
    // No action, and an unknown one, answer the status and the listing.
    EXPECT_EQ(rig.get("logger.xml").body,
              "<?xml version=\"1.0\"?><logger><loggerStatus active=\"false\"/><directory/></logger>");
    // An unknown action is echoed in the reply and otherwise answered like no action.
    EXPECT_THAT(rig.get("logger.xml?action=jump").body, HasSubstr("<logger action=\"jump\"><loggerStatus"));
}

// Two finished recordings written by hand, a file and a folder that is no recording.
void writeRecordings(const fs::path& logs)
{
    // One recording has a measurement and a 1000-byte log but no summary, the other a measurement
    // and a summary; a plain file and an empty folder stand beside them.
    writeFile(logs / "20240305T103012/measurement.xml",
              "<?xml version=\"1.0\"?>\n<measurement time=\"b\" interval=\"1000\" samples=\"60\"/>\n");
    writeFile(logs / "20240305T103012/0.log", std::string(1000, ' '));
    writeFile(logs / "20240304T090000/measurement.xml", "<?xml version=\"1.0\"?><measurement time=\"a\"/>");
    writeFile(logs / "20240304T090000/summary.xml",
              "<?xml version=\"1.0\"?><summary interval=\"1000\" samples=\"60\" serial=\"77\"/>");
    writeFile(logs / "notes.txt", "x");
    fs::create_directories(logs / "20240306T000000");
}

// Only folders that hold measurement.xml are listed, in name order; the plain file and the empty
// folder are left out.
TEST(RecordingService, ListingInNameOrderWithFolderSizes)
{
    ServiceRig rig;
    writeRecordings(rig.logs);
    const HttpReply list = rig.get("logfiles.xml");
    EXPECT_EQ(list.status, 200u);
    // A folder's size is the sum of its files: here measurement plus summary.
    const std::string size1 = std::to_string(fs::file_size(rig.logs / "20240304T090000/measurement.xml") +
                                             fs::file_size(rig.logs / "20240304T090000/summary.xml"));
    // Here measurement plus the 1000-byte log; the missing summary shows as "?".
    const std::string size2 = std::to_string(fs::file_size(rig.logs / "20240305T103012/measurement.xml") + 1000);
    EXPECT_EQ(list.body, "<?xml version=\"1.0\"?><logfiles><directory>"
                         "<logfiles name=\"20240304T090000\" size=\"" +
                             size1 +
                             "\"><measurement time=\"a\"/>"
                             "<summary interval=\"1000\" samples=\"60\" serial=\"77\"/></logfiles>"
                             "<logfiles name=\"20240305T103012\" size=\"" +
                             size2 +
                             "\"><measurement time=\"b\" "
                             "interval=\"1000\" samples=\"60\"/><summary interval=\"?\" samples=\"?\" serial=\"?\"/>"
                             "</logfiles></directory></logfiles>");
}

TEST(RecordingService, DeleteRemovesOnlyAFinishedFolderDirectlyInTheLogFolder)
{
    ServiceRig rig;
    writeRecordings(rig.logs);
    // A folder outside the log folder, and a link to it inside that looks like a recording.
    writeFile(rig.root / "outside/20240101T000000/measurement.xml", "<?xml version=\"1.0\"?><measurement/>");
    // The link inside the log folder has a recording's name form but points at a folder outside
    // it.
    fs::create_symlink(rig.root / "outside/20240101T000000", rig.logs / "20240101T000001");
    // A folder whose name is one character short, holding a measurement.
    writeFile(rig.logs / "20240305T10301/measurement.xml", "<?xml version=\"1.0\"?><measurement/>");

    // Each refused name still answers 200 with the status and the listing, and removes nothing.
    const char* refused[] = {
        "20240305T10301",   // 14 characters
        "20240305T1030122", // 16
        "...............",  // 15 dots
        "../outside/2024",  // leaves the folder
        "..\\outside\\2024",
        "20240101T000001",                 // a link, not a folder of its own
        "%32%30%32%34%30%33%30%34T090000", // parameters are not decoded
    };
    for (const char* name : refused) {
        const HttpReply reply = rig.get(std::string("logger.xml?action=delete&filename=") + name);
        EXPECT_EQ(reply.status, 200u) << name;
        EXPECT_THAT(reply.body, HasSubstr("<logger action=\"delete\"><loggerStatus")) << name;
    }
    EXPECT_TRUE(fs::exists(rig.logs / "20240305T10301/measurement.xml"));
    EXPECT_TRUE(fs::exists(rig.logs / "20240304T090000/measurement.xml"));
    EXPECT_TRUE(fs::exists(rig.root / "outside/20240101T000000/measurement.xml"));
    EXPECT_TRUE(fs::is_symlink(rig.logs / "20240101T000001"));

    // The recording in progress keeps its folder and goes on.
    rig.get("structure.xml");
    // A long recording keeps running while its own folder is refused.
    rig.get("logger.xml?action=start&interval=50&samples=1000&1");
    std::string running;
    // The running folder is the 15-character name that does not begin like the hand-written ones.
    for (const fs::directory_entry& entry : fs::directory_iterator(rig.logs)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 15 && name.compare(0, 4, "2024") != 0)
            running = name;
    }
    ASSERT_EQ(running.size(), 15u);
    // The refusal reply shows the running recording's 1000 samples and its active status.
    const HttpReply refusedRunning = rig.get("logger.xml?action=delete&filename=" + running);
    EXPECT_THAT(refusedRunning.body,
                HasSubstr("<logger action=\"delete\" samples=\"1000\"><loggerStatus active=\"true\""));
    EXPECT_TRUE(fs::exists(rig.logs / running / "measurement.xml"));

    // A finished folder directly in the log folder is removed, and the reply's listing leaves it
    // out.
    const HttpReply removed = rig.get("logger.xml?action=delete&filename=20240304T090000");
    EXPECT_FALSE(fs::exists(rig.logs / "20240304T090000"));
    EXPECT_THAT(removed.body, Not(HasSubstr("20240304T090000")));
    EXPECT_THAT(removed.body, HasSubstr("<logfiles name=\"20240305T103012\""));

    rig.get("logger.xml?action=stop");
    waitUntilIdle(rig);
    // Once stopped, the formerly running folder can be deleted too.
    rig.get("logger.xml?action=delete&filename=" + running);
    EXPECT_FALSE(fs::exists(rig.logs / running));
}

TEST(RecordingService, DownloadNamesThatNameNoRecordingAreNotFound)
{
    ServiceRig rig;
    // A measurement outside the log folder, which no download may reach.
    writeFile(rig.root / "outside/measurement.xml", "<?xml version=\"1.0\"?><measurement secret=\"1\"/>");
    // A folder with a dot in its name still counts as a recording when it holds measurement.xml.
    writeFile(rig.logs / "x.y/measurement.xml", "<?xml version=\"1.0\"?><measurement dotted=\"1\"/>");
    // A folder without the recording's measurement.xml is no recording, as the listing has it.
    writeFile(rig.logs / "20240305T103012/0.log", "<?xml version=\"1.0\"?><samples>");
    writeFile(rig.logs / "20240305T103012/summary.xml", "<?xml version=\"1.0\"?><summary samples=\"1\"/>");
    fs::create_directories(rig.logs / "20240306T000000");
    // A link inside the log folder to the outside one; a download through it is refused.
    fs::create_symlink(rig.root / "outside", rig.logs / "linked");
    for (const char* target :
         {"logfiles/%2E%2E%2Foutside.zdat", "logfiles/..%2Foutside", "logfiles/..%5Coutside", "logfiles/linked.zdat",
          "logfiles/..", "logfiles/.zdat", "logfiles/", "logfiles/nothing.zdat", "logfiles/nosuch.zdat",
          "logfiles/x.y%2F..%2F..%2Foutside.zdat", "logfiles/20240305T103012.zdat", "logfiles/20240306T000000",
          // only the last component loses its extension
          "logfiles/x.y.z%2Fw", "logfiles/x.y.z%5Cw"}) {
        // Every refused name gets the same plain-text 404: outside the folder, a link, empty,
        // missing, or without measurement.xml.
        const HttpReply reply = rig.get(target);
        EXPECT_EQ(reply.status, 404u) << target;
        EXPECT_EQ(reply.header("Content-Type"), "text/plain") << target;
        EXPECT_EQ(reply.body, "No recording of that name.\n") << target;
    }
    // "x.y.zdat" loses only ".zdat" and so names the dotted folder; with no summary file the
    // summary is all "?".
    const HttpReply dotted = rig.get("logfiles/x.y.zdat");
    EXPECT_EQ(dotted.status, 200u);
    EXPECT_EQ(dotted.header("Content-Type"), "application/zdat");
    EXPECT_EQ(dotted.body, "<?xml version=\"1.0\"?><zdat version=\"2.1\"><measurement dotted=\"1\"/>"
                           "<summary interval=\"?\" samples=\"?\" serial=\"?\"/></zdat>");
    // The connection goes on after the refusal.
    HttpClient client(rig.server->getPort());
    // One connection gets a refusal and then a served download.
    EXPECT_EQ(client.get("/dev/logfiles/nosuch.zdat").status, 404u);
    EXPECT_EQ(client.get("/dev/logfiles/x.y.zdat").body, dotted.body);
}

TEST(RecordingService, LoginWithThePasswordAndWithTheStoredHostKey)
{
    ServiceRig rig;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();

    // Output and error are captured from here to the end of the test for the masking checks.
    EXPECT_THAT(rig.get("structure.xml").body, HasSubstr("mode=\"user\""));
    // A wrong password changes nothing.
    const HttpReply wrong = rig.get("security.xml?action=login&password=1234");
    // A failed login still answers with the connection state and item 9's value.
    EXPECT_THAT(wrong.body, ::testing::MatchesRegex(
                                "<\\?xml version=\"1.0\"\\?><security status=\"connected\" recording=\"false\" "
                                "datetime=\"[0-9]{8}T[0-9]{6}(\\.[0-9]{6})?\"><data id=\"9\">.*</data></security>"));
    EXPECT_EQ(rig.model.loginStatus(), 0);

    // The login succeeds with permanent=empty, and the mode turns to admin.
    rig.get("security.xml?action=login&password=0011223344556677&permanent=empty");
    EXPECT_EQ(rig.model.loginStatus(), 1);
    EXPECT_THAT(rig.get("update.xml").body, HasSubstr("mode=\"admin\""));
    EXPECT_EQ(rig.model.storedHostKey(), kvel3emu::Bytes(8, 0));

    // The logout returns the connection to user mode.
    rig.get("security.xml?action=logout");
    EXPECT_EQ(rig.model.loginStatus(), 0);
    EXPECT_THAT(rig.get("update.xml").body, HasSubstr("mode=\"user\""));

    // With "permanent" the adapter address becomes the host key, and from then on the
    // connection itself logs in as administrator.
    rig.get("security.xml?permanent=no&password=0011223344556677&action=login");
    // Here permanent is "no", and the rig's adapter key is stored all the same; the order of the
    // parameters does not matter.
    EXPECT_EQ(rig.model.storedHostKey(), rigHostKey);
    // The logout reconnects, and the stored key logs the new connection in at once, so the status
    // is 1 again.
    const HttpReply reconnected = rig.get("security.xml?action=logout");
    EXPECT_THAT(reconnected.body, HasSubstr("status=\"connected\""));
    EXPECT_EQ(rig.model.loginStatus(), 1);
    EXPECT_THAT(rig.get("update.xml").body, HasSubstr("mode=\"admin\""));

    const std::string trace = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    // In-process, the masked password is traced with blanks around "=".
    EXPECT_THAT(trace, HasSubstr("password = ********"));
    for (const char* secret : {"0011223344556677", "00:11:22:33", "02:42:ac", "1234"})
        EXPECT_THAT(trace, Not(HasSubstr(secret))) << secret;
}

// Builds a configuration whose label holds three blanks in a row, whose SETPOINT holds the given
// text, and which has an item NOPE; the successful upload shows that NOPE does not make it fail.
std::string configFile(const std::string& setpoint)
{
    return "<?xml version=\"1.0\"?>\n<ventaro-config version=\"2.1\">\n <folder name=\"$DEVICE\">\n"
           "  <folder name=\"CONFIG\"><data name=\"LABEL\">new   label</data>\n"
           "   <data name=\"SETPOINT\">" +
           setpoint +
           "</data><data name=\"NOPE\">1</data></folder>\n"
           " </folder>\n</ventaro-config>\n";
}

TEST(RecordingService, SecurityOnADisconnectedDeviceReadsNoParts)
{
    ServiceRig rig;
    rig.takeDeviceAway();
    const HttpReply reply = rig.get("security.xml?action=login&password=0011223344556677");
    // With no device the login reply carries no data and only reports the disconnection.
    EXPECT_THAT(reply.body, ::testing::MatchesRegex("<\\?xml version=\"1.0\"\\?><security status=\"disconnected\" "
                                                    "recording=\"false\" datetime=\"[0-9T.]+\"/>"));
    const HttpReply config = rig.get("config/anything.xml");
    // With no device there is no name or serial for the file name, so it is empty, and the
    // configuration is an empty element.
    EXPECT_EQ(config.header("Content-Disposition"), "attachment; filename=\"\"");
    EXPECT_EQ(config.body, "<?xml version=\"1.0\"?>\n<ventaro-config version=\"2.1\"/>\n");
    // Without a device the values of an upload cannot be loaded.
    EXPECT_EQ(rig.post("config/upload.xml", form({{"name=\"configfile\"", configFile("3")}}),
                       "multipart/form-data; boundary=frontier")
                  .body,
              refreshTo("../error.html"));
}

// A recording of a device that cannot be reached does not start: the reply and the trace say
// so, and no measurement folder appears.
TEST(RecordingService, StartWhileTheDeviceIsAwayStartsNothing)
{
    ServiceRig rig;
    rig.takeDeviceAway();
    // Captures the error output to check the start's trace line.
    testing::internal::CaptureStderr();
    const HttpReply reply = rig.get(startThree);
    const std::string trace = testing::internal::GetCapturedStderr();
    // The refusal is still a 200 reply; status="disconnected" carries the failure.
    EXPECT_EQ(reply.status, 200u);
    EXPECT_THAT(reply.body, ::testing::StartsWith("<?xml version=\"1.0\"?><logger action=\"start\" "
                                                  "status=\"disconnected\"><loggerStatus active=\"false\"/>"));
    EXPECT_THAT(trace, HasSubstr("logger start: the device on '" + (rig.root / "no-such-port").string() +
                                 "' cannot be reached, no recording started"));
    EXPECT_TRUE(fs::is_empty(rig.logs));
}

TEST(RecordingService, ConfigurationDownloadNamesTheDeviceAndHoldsBanks2To4)
{
    ServiceRig rig;
    // Any name below config/ gives the device's configuration.
    const HttpReply config = rig.get("config/whatever");
    EXPECT_EQ(config.status, 200u);
    EXPECT_EQ(config.header("Content-Type"), "text/xml");
    EXPECT_EQ(config.header("Content-Disposition"), "attachment; filename=\"KV3-EMU_config_SN-000123.xml\"");
    EXPECT_THAT(config.body, ::testing::StartsWith("<?xml version=\"1.0\"?>\n<ventaro-config version=\"2.1\">\n"
                                                   "  <folder name=\"$DEVICE\">\n    <folder name=\"$SYSTEM\">\n"
                                                   "      <data name=\"$SERIAL\">SN-000123</data>\n"));
    EXPECT_THAT(config.body, HasSubstr("      <data name=\"SETPOINT\">-5</data>\n"));
    EXPECT_THAT(config.body, HasSubstr("      <data name=\"CODE\">0a1b2c3d</data>\n"));
    // Bank 1 holds the measured values: not part of a configuration.
    EXPECT_THAT(config.body, Not(HasSubstr("UPTIME")));
    // The MEASURE folder appears, but empty.
    EXPECT_THAT(config.body, HasSubstr("    <folder name=\"MEASURE\"/>\n"));
    EXPECT_THAT(config.body, ::testing::EndsWith("</ventaro-config>\n"));

    // A device value cannot end the file name's quoted string early.
    rig.post("write.xml", "2=a\"b\\c", "application/x-www-form-urlencoded");
    // Item 2's value, written just before, now forms the front of the file name, with its quote
    // and backslash escaped by a backslash.
    EXPECT_EQ(rig.get("config/x").header("Content-Disposition"),
              "attachment; filename=\"a\\\"b\\\\c_config_SN-000123.xml\"");
}

TEST(RecordingService, UploadedValuesReachTheDevice)
{
    ServiceRig rig;
    rig.get("structure.xml");
    const std::string multipart = "multipart/form-data; boundary=frontier";
    // place looks up a path's bank and address, so the test can read the emulated memory directly.
    const auto setpoint = rig.model.place(":$DEVICE:CONFIG:SETPOINT");
    const auto label = rig.model.place(":$DEVICE:CONFIG:LABEL");

    // The success field comes before the file here; the order of the fields does not matter.
    const HttpReply ok = rig.post(
        "config/upload.xml",
        form({{"name=\"success\"", "../done.html"}, {"name=\"configfile\"; filename=\"c.xml\"", configFile("17")}}),
        multipart);
    EXPECT_EQ(ok.status, 200u);
    EXPECT_EQ(ok.header("Content-Type"), "text/html");
    EXPECT_EQ(ok.body, refreshTo("../done.html"));
    // 17 is stored as a four-byte little-endian integer.
    EXPECT_EQ(rig.model.read(setpoint.bank, setpoint.address, 4), (kvel3emu::Bytes{17, 0, 0, 0}));
    const kvel3emu::Bytes text = rig.model.read(label.bank, label.address, 10);
    // The three blanks arrive as one, followed by a zero byte.
    EXPECT_EQ(std::string(text.begin(), text.end()), std::string("new label") + '\0');

    // A value that does not convert: the error target, and nothing of it is sent.
    const HttpReply bad =
        rig.post("config/upload.xml",
                 form({{"name=\"configfile\"", configFile("x")}, {"name=\"error\"", "../failed.html"}}), multipart);
    EXPECT_EQ(bad.body, refreshTo("../failed.html"));
    // The refused upload sent nothing, so SETPOINT still holds 17.
    EXPECT_EQ(rig.model.read(setpoint.bank, setpoint.address, 4), (kvel3emu::Bytes{17, 0, 0, 0}));

    // Default targets; echoed targets cannot leave the attribute.
    EXPECT_EQ(
        rig.post("config/upload.xml", form({{"name=\"configfile\"", "<?xml version=\"1.0\"?><folder/>"}}), multipart)
            .body,
        refreshTo("../error.html")); // no configuration
    // "1 2" gives two elements where one is expected.
    EXPECT_EQ(rig.post("config/upload.xml", form({{"name=\"configfile\"", configFile("1 2")}}), multipart).body,
              refreshTo("../error.html")); // a wrong element count
    // A ventaro-config without its folders is refused as well.
    EXPECT_EQ(rig.post("config/upload.xml",
                       form({{"name=\"configfile\"", "<?xml version=\"1.0\"?><ventaro-config><data/>"}}), multipart)
                  .body,
              refreshTo("../error.html"));
    // The echoed target has its quote and angle brackets written as entities, so it stays inside
    // the attribute.
    EXPECT_EQ(rig.post("config/upload.xml",
                       form({{"name=\"configfile\"", configFile("18")},
                             {"name=\"success\"", "\"><script>alert(1)</script>"}}),
                       multipart)
                  .body,
              refreshTo("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"));
    // Without a configfile part, the error target is echoed the same way.
    EXPECT_EQ(rig.post("config/upload.xml", form({{"name=\"error\"", "\"><script>alert(1)</script>"}}), multipart).body,
              refreshTo("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"));
    // No multipart body at all is no configuration.
    EXPECT_EQ(rig.post("config/upload.xml", "a=b", "application/x-www-form-urlencoded").body,
              refreshTo("../error.html"));
}

// Every item of a part's Content-Disposition is traced, empty ones included: a trailing ";"
// and a part without the header each give one empty item.
TEST(RecordingService, UploadTracesEveryContentDispositionItem)
{
    ServiceRig rig;
    // The first part's Content-Disposition ends with ";", and the second part has no
    // Content-Disposition at all.
    const std::string body = "--frontier\r\nContent-Disposition: form-data; name=\"error\";\r\n\r\n../a.html\r\n"
                             "--frontier\r\nX-Other: 1\r\n\r\nz\r\n--frontier--\r\n";
    ::testing::internal::CaptureStderr();
    const HttpReply reply = rig.post("config/upload.xml", body, "multipart/form-data; boundary=frontier");
    const std::string trace = ::testing::internal::GetCapturedStderr();
    // With no configfile part, the reply goes to the error target that the first part gave.
    EXPECT_EQ(reply.body, refreshTo("../a.html")); // no configuration file
    // Two items before the ";", one empty item after it, and one empty item for the part without
    // the header: four in all.
    EXPECT_THAT(trace, HasSubstr("\nContent-Disposition detected: 'form-data'"
                                 "\nContent-Disposition detected: 'name=\"error\"'"
                                 "\nContent-Disposition detected: ''"
                                 "\nContent-Disposition detected: ''"));
    EXPECT_EQ(countOf(trace, "Content-Disposition detected"), 4);
}

// The upload traces each of its steps at the start of a line of its own, and leaves the last
// line unended, whatever the device traces in between.
TEST(RecordingService, UploadTracesItsStepsInOrder)
{
    ServiceRig rig;
    rig.get("structure.xml");
    struct Case {
        std::string setpoint;
        std::vector<std::string> steps;
    };
    const std::string item = "\nContent-Disposition detected: 'name=\"configfile\"'";
    // The good value runs through the transfer to its end; "x" stops at the conversion error.
    const Case cases[] = {
        {"17",
         {item, "\nparsing xml", "\nexpecting xml-end", "\ntransferring data ...", "\ntransferring data finished!"}},
        {"x", {item, "\nparsing xml", "\nDatapoint content ERROR: bad lexical cast"}},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        rig.post("config/upload.xml", form({{"name=\"configfile\"", configFile(c.setpoint)}}),
                 "multipart/form-data; boundary=frontier");
        const std::string trace = ::testing::internal::GetCapturedStderr();
        std::size_t at = 0;
        for (const std::string& step : c.steps) {
            // Each step is searched from where the previous one was found, so the steps must come
            // in this order.
            at = trace.find(step, at);
            ASSERT_NE(at, std::string::npos) << step << " in " << trace;
        }
        // No newline follows the start of the last step, so that line is left unended.
        EXPECT_EQ(trace.find('\n', at + 1), std::string::npos) << trace;
    }
}

// A float item takes finite numbers only: the words of NaN and infinity are refused by a write
// and by an upload like any text that is no number, and nothing reaches the device.
TEST(RecordingService, NonFiniteFloatsNeverReachTheDevice)
{
    ServiceRig rig;
    rig.get("structure.xml");
    const auto gain = rig.model.place(":$DEVICE:CONFIG:GAIN");
    // The GAIN bytes before any attempt, to show that nothing changed.
    const kvel3emu::Bytes before = rig.model.read(gain.bank, gain.address, 4);
    for (const std::string word : {"nan", "NaN", "inf", "-inf", "+Infinity"}) {
        // Item 10 is GAIN; a write of the word answers 500.
        EXPECT_EQ(rig.get("write.xml?10=" + word).status, 500u) << word;
        const std::string document = "<?xml version=\"1.0\"?><ventaro-config version=\"2.1\"><folder name=\"$DEVICE\">"
                                     "<folder name=\"CONFIG\"><data name=\"GAIN\">" +
                                     word + "</data></folder></folder></ventaro-config>";
        // The same word in an upload goes to the default error target.
        EXPECT_EQ(rig.post("config/upload.xml", form({{"name=\"configfile\"", document}}),
                           "multipart/form-data; boundary=frontier")
                      .body,
                  refreshTo("../error.html"))
            << word;
        EXPECT_EQ(rig.model.read(gain.bank, gain.address, 4), before) << word;
    }
    // A finite value goes through.
    EXPECT_EQ(rig.get("write.xml?10=2.5").status, 200u);
    // 2.5 as a little-endian IEEE single: 0x40200000, lowest byte first.
    EXPECT_EQ(rig.model.read(gain.bank, gain.address, 4), (kvel3emu::Bytes{0x00, 0x00, 0x20, 0x40}));
}

// A recording that samples the uploaded item back to back cannot turn its marks for
// writing into reads between loading and sending.
TEST(RecordingService, UploadWhileTheSameItemIsRecorded)
{
    ServiceRig rig;
    rig.get("structure.xml");
    // Interval 0 samples SETPOINT back to back, and the huge count keeps the recording running
    // through every upload.
    rig.get("logger.xml?action=start&interval=0&samples=100000000&:$DEVICE:CONFIG:SETPOINT");
    const auto setpoint = rig.model.place(":$DEVICE:CONFIG:SETPOINT");
    for (int value = 1; value <= 100; ++value) {
        const HttpReply reply =
            rig.post("config/upload.xml", form({{"name=\"configfile\"", configFile(std::to_string(value))}}),
                     "multipart/form-data; boundary=frontier");
        ASSERT_EQ(reply.body, refreshTo("../success.html"));
        // Each value, at most 100, must be in SETPOINT's first byte as soon as the reply arrives.
        ASSERT_EQ(rig.model.read(setpoint.bank, setpoint.address, 1), kvel3emu::Bytes{std::uint8_t(value)}) << value;
    }
    rig.get("logger.xml?action=stop");
    waitUntilIdle(rig);
}

TEST(RecordingService, OversizedUploadIsRefusedWhole)
{
    ServiceRig rig;
    rig.get("structure.xml");
    const auto setpoint = rig.model.place(":$DEVICE:CONFIG:SETPOINT");
    std::string big = configFile("99");
    // Over 9 MiB of blanks are inserted inside the document.
    big.insert(big.find("</ventaro-config>"), std::string(9 << 20, ' '));
    // The server may answer and close before the client has sent the whole body.
    try {
        const HttpReply reply = rig.post("config/upload.xml", form({{"name=\"configfile\"", big}}),
                                         "multipart/form-data; boundary=frontier");
        EXPECT_EQ(reply.status, 400u);
        EXPECT_THAT(reply.body, Not(HasSubstr("success.html")));
    } catch (const boost::system::system_error&) {}
    // SETPOINT still holds the device's -5, that is 0xFFFFFFFB in four little-endian bytes.
    EXPECT_EQ(rig.model.read(setpoint.bank, setpoint.address, 4), (kvel3emu::Bytes{0xfb, 0xff, 0xff, 0xff}));
}

// Requests of every kind while a recording samples the same device and writes its folder.
TEST(RecordingService, RequestsDuringARecording)
{
    ServiceRig rig;
    rig.get("structure.xml");
    // A 5 ms interval and 200 samples keep the recorder busy while the requests run.
    rig.get("logger.xml?action=start&interval=5&samples=200&1&3&:$DEVICE:MEASURE:VOLTAGE");
    const std::string name = onlyFolderName(rig.logs);
    // security.xml reports recording="true" while it runs.
    EXPECT_THAT(rig.get("security.xml").body, HasSubstr("<security status=\"connected\" recording=\"true\""));
    // Atomic, because four threads count into it.
    std::atomic<int> failures{0};
    // Sends 15 requests to one resource; a reply other than 200, or a download that is not
    // well-formed, counts as a failure.
    auto hammer = [&](const std::string& resource) {
        for (int i = 0; i < 15; ++i) {
            const HttpReply reply = rig.get(resource);
            if (reply.status != 200 || (resource.find("zdat") != std::string::npos && !wellFormed(reply.body)))
                ++failures;
        }
    };
    // Downloads, updates, listings and security reads run at the same time as each other and as
    // the recording.
    std::thread downloads(hammer, "logfiles/" + name + ".zdat");
    std::thread updates(hammer, "update.xml?1&3&5");
    std::thread listings(hammer, "logger.xml");
    std::thread security(hammer, "security.xml?action=read");
    downloads.join();
    updates.join();
    listings.join();
    security.join();
    EXPECT_EQ(failures.load(), 0);
    rig.get("logger.xml?action=stop");
    waitUntilIdle(rig);
    // After the stop, the finished download is still well-formed.
    EXPECT_TRUE(wellFormed(rig.get("logfiles/" + name + ".zdat").body));
}

} // namespace
