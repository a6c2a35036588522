/*
 * Tests the link widget, the launcher that passes web addresses to the desktop, the new-version
 * dialog and the HTTP fetch behind the version check. Widgets are driven by synthetic events and
 * given a recording launcher, so no browser starts. The fetch talks to a small loopback server
 * whose canned answers make it succeed, fail, stall or trickle. Stream handler, URL handlers and
 * running version are shared by the process, so a test sets the ones it relies on first and takes
 * its handlers out again at the end.
 */
#include "app/ActiveURL.h"
#include "app/CurrentVersionWindow.h"
#include "app/DesktopBrowserLauncher.h"
#include "app/NetworkStreamHandler.h"
#include "input/ResourceStrings.h"
#include "platform/Throwable.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// Stands in for a browser. The address is recorded before the optional failure is thrown, so a
// failed attempt still counts in `opened`.
class RecordingLauncher : public BrowserLauncher {
public:
    void openURL(const std::string& address) override {
        opened.push_back(address);
        if (fail) throw IOException("no browser");
    }
    std::vector<std::string> opened;
    bool fail = false;
};

QColor textColor(const ActiveURL& link) { return link.button->palette().color(QPalette::ButtonText); }

// Delivers the event synchronously, so the colour can be checked on the next line. Enter needs a
// real QEnterEvent because Qt casts events of that type to it; the other types used here carry no
// data.
void send(QWidget* w, QEvent::Type type) {
    if (type == QEvent::Enter) {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(type);
        QApplication::sendEvent(w, &e);
    }
}

// The link's colours until a setter changes them: at rest, under the pointer, and pressed.
const QColor blue(0, 0, 255), green(0, 255, 0), red(255, 0, 0);

// A one-thread HTTP server on 127.0.0.1 that answers each connection with
// `response` (or holds it without answer when `response` is empty; or sends
// it one byte every `trickleMs` when that is given) and stops when the test
// ends or after ten seconds.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string response, int trickleMs = 0)
        : response_(std::move(response)), trickleMs_(trickleMs) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port in `addr` is zero, so the kernel picks a free one and getsockname reads it
        // back; a fixed port could clash with another program. Listening starts before the
        // constructor returns, so a client may connect at once, even if the thread has not reached
        // accept yet.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            throw std::runtime_error("no loopback socket");
        }
        port_ = ntohs(addr.sin_port);
        // Started last, since serve() uses the socket set up above.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // The order matters: the flag ends the thread's waits within about 10 ms, the join lets it
        // finish, and only then is the listening socket it was using closed.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy under the lock, because the server thread may be storing the request at the
    // same moment.
    std::string request() const {
        std::lock_guard<std::mutex> lock(m_);
        return request_;
    }

private:
    // Waits for input in up to 1000 slices of 10 ms, about ten seconds, looking at `stop_` between
    // slices so that the destructor is not held up. A closed connection also counts as ready; the
    // read that follows then returns 0.
    bool wait(int fd) {
        pollfd p{fd, POLLIN, 0};
        for (int i = 0; i < 1000 && !stop_; ++i) {
            if (::poll(&p, 1, 10) > 0) return true;
        }
        return false;
    }
    void serve() {
        while (wait(fd_)) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string got;
            char buf[1024];
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the HTTP header. A body is not waited for.
            while (got.find("\r\n\r\n") == std::string::npos && wait(c)) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(m_);
                // Keeps the first request only; a later connection does not replace it.
                if (request_.empty()) request_ = got;
            }
            // The silent case keeps the connection open and reads until the client hangs up or the
            // server stops. Closing it here would show the client an ended answer instead of a
            // stalled one.
            if (response_.empty()) {
                while (wait(c)) {
                    if (::read(c, buf, sizeof buf) <= 0) break;
                }
            } else if (trickleMs_ > 0) {
                for (size_t i = 0; i < response_.size() && !stop_; ++i) {
                    // Without MSG_NOSIGNAL, sending to a client that has already closed would
                    // raise SIGPIPE and end the whole test program.
                    if (::send(c, response_.data() + i, 1, MSG_NOSIGNAL) <= 0) break;  // the client gave up
                    std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs_));
                }
            } else {
                (void)!::write(c, response_.data(), response_.size());
            }
            ::close(c);
        }
    }

    std::string response_;
    int trickleMs_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Mutable so that the const request() can lock it.
    mutable std::mutex m_;
    std::string request_;
    std::thread thread_;
};

// Makes the running version 1.4, read from a manifest in `dir`; the catalog
// settings are then looked for there too, not beside the test program.
void runAsVersion14(const TempDir& dir) {
    std::ofstream(dir.file("prog")) << "";
    // Version 1.4 lies below the 1.5 and 9.0 that the servers offer, so an answer that is read
    // whole counts as a new version.
    std::ofstream(dir.file("prog.manifest")) << "Major-Version: 1\nMinor-version: 4\n";
    CurrentVersion::readManifest(dir.file("prog"), dir.path());
}

// Content-Length is taken from the body, so the client can tell a whole answer from one that is
// cut short.
std::string httpOk(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string readAll(InputStream& in) {
    std::string out;
    // A negative value marks the end of the stream, so the result stays an int until it has been
    // tested.
    for (int b = in.read(); b >= 0; b = in.read()) out += static_cast<char>(b);
    return out;
}

}  // namespace

TEST(ActiveURL, StartsAsABlueFlatLinkWithItsAddressAsToolTip) {
    ActiveURL link("Visit", "http://plexo.example.org/", std::make_shared<RecordingLauncher>());
    EXPECT_EQ(link.button->text(), "Visit");
    EXPECT_EQ(link.button->toolTip(), "http://plexo.example.org/");
    EXPECT_TRUE(link.button->isFlat());
    EXPECT_EQ(link.button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(textColor(link), blue);
    // Only the text is coloured; the button's background stays that of the application.
    EXPECT_EQ(link.button->palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
    EXPECT_FALSE(link.mouseButtonHeld);
    EXPECT_FALSE(link.isMouseOver);
    // Without a separate text, the address itself is the label.
    ActiveURL bare("http://x.example/", std::make_shared<RecordingLauncher>());
    EXPECT_EQ(bare.button->text(), "http://x.example/");
}

TEST(ActiveURL, ColoursFollowThePointerAndTheButton) {
    auto launcher = std::make_shared<RecordingLauncher>();
    ActiveURL link("Visit", "http://plexo.example.org/", launcher);
    link.show();
    QPushButton* b = link.button;
    send(b, QEvent::Enter);
    EXPECT_EQ(textColor(link), green);
    // Press, drag out, release outside: red, blue, stays blue; nothing opens.
    QTest::mousePress(b, Qt::LeftButton);
    EXPECT_EQ(textColor(link), red);
    // Leaving turns the link blue although the button is still held down.
    send(b, QEvent::Leave);
    EXPECT_EQ(textColor(link), blue);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-50, -50));
    EXPECT_EQ(textColor(link), blue);
    EXPECT_FALSE(link.mouseButtonHeld);
    EXPECT_TRUE(launcher->opened.empty());
    // Coming back with the button held shows red at once.
    QTest::mousePress(b, Qt::LeftButton);
    send(b, QEvent::Leave);
    send(b, QEvent::Enter);
    EXPECT_EQ(textColor(link), red);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-50, -50));
    // No Leave came before this release, so the pointer still counts as over the link and the
    // colour returns to green, not blue as in the first round.
    EXPECT_EQ(textColor(link), green);
}

TEST(ActiveURL, ClickOpensTheAddressAndStaysRed) {
    auto launcher = std::make_shared<RecordingLauncher>();
    ActiveURL link("Visit", "http://plexo.example.org/", launcher);
    link.show();
    send(link.button, QEvent::Enter);
    QTest::mouseClick(link.button, Qt::LeftButton);
    EXPECT_EQ(launcher->opened, std::vector<std::string>{"http://plexo.example.org/"});
    EXPECT_EQ(textColor(link), red);

    // A launcher's failure must not escape from the click handler into Qt's event loop; it is
    // printed to stderr, starting with its type and message. The second entry in `opened` shows
    // that the launcher was really called.
    launcher->fail = true;
    testing::internal::CaptureStderr();
    QTest::mouseClick(link.button, Qt::LeftButton);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("IOException no browser", 0), 0u) << err;
    EXPECT_EQ(launcher->opened.size(), 2u);
}

TEST(ActiveURL, SettersTakeEffectAsTheyShould) {
    ActiveURL link("Visit", "http://plexo.example.org/", std::make_shared<RecordingLauncher>());
    const QColor grey(100, 100, 100), yellow(255, 255, 0), black(0, 0, 0);
    link.setActiveColor(yellow);
    link.setClickedColor(black);
    EXPECT_EQ(textColor(link), blue);  // seen at the next notification
    send(link.button, QEvent::Enter);
    EXPECT_EQ(textColor(link), yellow);
    // Calls the handler directly, without a Qt mouse event, to reach the pressed colour.
    link.mousePressed();
    EXPECT_EQ(textColor(link), black);
    link.setInactiveColor(grey);  // at once
    EXPECT_EQ(textColor(link), grey);
    QFont f = link.button->font();
    f.setPointSize(f.pointSize() + 5);
    link.setButtonFont(f);
    EXPECT_EQ(link.button->font().pointSize(), f.pointSize());
    // setButtonFont changes the button alone; `linkFont` keeps its former size.
    EXPECT_NE(link.linkFont.pointSize(), f.pointSize());
}

// setUrlHandler finds its target by the slot's name through Qt's meta-object system, hence
// Q_OBJECT, the slots section and the moc file included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST(DesktopBrowserLauncher, OpensOnlyWebAddresses) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    DesktopBrowserLauncher launcher;
    launcher.openURL("https://plexo.example.org/news?x=1");
    // Covers other schemes, a bare path with no scheme, and an http address without a host.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "http://", "mailto:a@b.c"}) {
        EXPECT_THROW(launcher.openURL(bad), IOException) << bad;
    }
    // Unregistered before the ASSERT, which may leave the test early, so that the handlers do not
    // outlast the local `catcher`.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0].toString(), "https://plexo.example.org/news?x=1");
}

TEST(CurrentVersionWindow, ShowsTheNewVersionWithALinkToTheSite) {
    auto launcher = std::make_shared<RecordingLauncher>();
    TempDir dir;
    runAsVersion14(dir);
    testing::internal::CaptureStderr();
    CurrentVersionWindow cv(launcher);  // the test program has no manifest
    testing::internal::GetCapturedStderr();

    bool seen = false;
    // showNewVersion blocks in the dialog's own event loop, so the checks are queued beforehand
    // and run inside that loop. The last step clicks the dialog's only button, which closes it and
    // lets the call return. An ASSERT in here leaves just the lambda, so `seen` shows afterwards
    // that a dialog was found.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        seen = true;
        EXPECT_EQ(window->windowTitle().toStdString(), ResourceStrings::get("PLEXO_NEW_VERSION"));
        EXPECT_EQ(window->parentWidget(), nullptr);
        const QList<QLabel*> labels = window->findChildren<QLabel*>();
        ASSERT_GE(labels.size(), 2);
        EXPECT_EQ(labels[0]->text().toStdString(), ResourceStrings::get("NEW_VERSION") + " 1.5!");
        EXPECT_TRUE(labels[0]->font().bold());
        EXPECT_EQ(labels[1]->text(), " ");
        auto* link = window->findChild<ActiveURL*>();
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->button->text().toStdString(), ResourceStrings::get("VISIT_SITE_FOR_DETAILS"));
        QTest::mouseClick(link->button, Qt::LeftButton);
        auto* box = window->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->buttons().size(), 1);
        box->buttons()[0]->click();
    });
    testing::internal::CaptureStdout();
    cv.showNewVersion("1.5");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "New version found: v1.5\n");
    EXPECT_TRUE(seen);
    EXPECT_EQ(launcher->opened, std::vector<std::string>{CurrentVersion::SITEURL});
}

TEST(NetworkStreamHandler, ChecksTheVersionOverHttp) {
    TempDir dir;
    runAsVersion14(dir);
    // getNewVersion is given only an address, so the handler has to be installed for all URLs.
    URL::setStreamHandler(std::make_shared<NetworkStreamHandler>());
    const std::string checking = ResourceStrings::get("CHECKING") + ".....";
    {
        LoopbackServer server(httpOk("plexo.major.version=1\nplexo.minor.version=5\n"));
        testing::internal::CaptureStdout();
        // The two numbers in the body, 1 and 5, are joined to "1.5", which is above the running
        // 1.4.
        EXPECT_EQ(CurrentVersion::getNewVersion(server.url("/plexo/version")), "1.5");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), checking);
        // rfind with position 0 tests for a prefix, so the headers that follow the request line
        // may vary.
        EXPECT_EQ(server.request().rfind("GET /plexo/version HTTP/1.1\r\n", 0), 0u) << server.request();
    }
    {
        LoopbackServer server("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(CurrentVersion::getNewVersion(server.url("/plexo/version")), std::nullopt);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), checking + ResourceStrings::get("NO_CHECK_VERSION") + "\n");
    }
    // Takes the shared handler out again, so that later tests do not inherit it.
    URL::setStreamHandler(nullptr);
}

TEST(NetworkStreamHandler, FailsOnRefusedStalledAndOversizedAnswers) {
    // The first value limits the answer's size: the 10-byte body below passes a limit of 16, the
    // 64-byte one does not.
    NetworkStreamHandler small(16, 300);
    {
        LoopbackServer server(httpOk("0123456789"));
        EXPECT_EQ(readAll(*small.openStream(URL(server.url("/")))), "0123456789");
    }
    {
        LoopbackServer server(httpOk(std::string(64, 'x')));
        // The size is enforced while opening: the caller gets an exception, not a stream that
        // fails partway.
        EXPECT_THROW(small.openStream(URL(server.url("/"))), IOException);
    }
    {
        LoopbackServer server("");  // never answers
        EXPECT_THROW(small.openStream(URL(server.url("/"))), IOException);
    }
    std::string closed;
    {
        LoopbackServer server("");
        // The address outlives its server. Once the block ends nothing listens on that port, so
        // the next attempt to connect is refused.
        closed = server.url("/");
    }
    EXPECT_THROW(small.openStream(URL(closed)), IOException);
    EXPECT_THROW(small.openStream(URL("ftp://127.0.0.1/x")), IOException);
}

// A server that sends a byte every 50 ms never stalls the transfer; the
// deadline of the whole request ends it, and the check reports that it
// could not check.
TEST(NetworkStreamHandler, TricklingServerMeetsTheDeadline) {
    // The answer is 510 bytes long, 66 of header and 444 of body, so at 50 ms a byte it would take
    // over 25 seconds; a deadline of 1000 ms falls after about 20 bytes. Version 9.0 would count
    // as new, so a result of no version can only come from the fetch being cut off.
    const std::string trickle = httpOk("plexo.major.version=9\nplexo.minor.version=0\n" + std::string(400, '#'));
    {
        LoopbackServer server(trickle, 50);
        NetworkStreamHandler handler(1 << 20, 5000, 1000);
        // Caught by hand because the message is checked too; it is compared only up to the port,
        // which differs from run to run.
        try {
            handler.openStream(URL(server.url("/plexo/version")));
            ADD_FAILURE() << "no deadline";
        } catch (const IOException& e) {
            EXPECT_EQ(e.getMessage()->rfind("no whole answer within 1000 ms from http://127.0.0.1:", 0), 0u)
                << *e.getMessage();
        }
    }
    TempDir dir;
    runAsVersion14(dir);
    URL::setStreamHandler(std::make_shared<NetworkStreamHandler>(1 << 20, 5000, 1000));
    {
        LoopbackServer server(trickle, 50);
        testing::internal::CaptureStdout();
        EXPECT_EQ(CurrentVersion::getNewVersion(server.url("/plexo/version")), std::nullopt);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  ResourceStrings::get("CHECKING") + "....." + ResourceStrings::get("NO_CHECK_VERSION") + "\n");
    }
    URL::setStreamHandler(nullptr);
}

#include "VersionCheckTest.moc"
