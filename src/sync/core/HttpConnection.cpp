#include "sync/core/HttpConnection.h"

#include "sync/core/SignalWait.h"
#include "sync/core/SyncErrors.h"

// The only place that includes the HTTP parser.
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>

#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace welmora::sync {

namespace http = boost::beast::http;

namespace {

constexpr std::chrono::milliseconds kDrainTime{1500};

const QString kBodyTooLarge =
    QStringLiteral("Treść żądania przekracza dopuszczalny rozmiar (64 MB).");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Internal Server Error";
    }
}

QByteArray bytesOf(boost::beast::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::optional<QByteArray> HttpRequest::header(const QByteArray& lowerName) const
{
    const auto it = headers.constFind(lowerName);
    if (it == headers.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

namespace {

// A request body kept in a QByteArray, so that the bytes the parser takes are
// copied once (string_body would zero-fill each piece before copying it in,
// and the whole body would be copied again into the QByteArray handed on).
// Room for the announced length is made at once, up to the body limit.
struct ByteArrayBody {
    struct value_type {
        QByteArray bytes;
        qint64 reserveLimit = 0;
        qint64 received = 0;
        HttpConnection::BodySink sink;  // when set, the pieces go there instead
        bool discard = false;           // counted, kept nowhere (a reply was sent)
    };

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(http::header<isRequest, Fields>&, value_type& body) : body_(body)
        {
        }

        void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& error)
        {
            if (!body_.sink && length &&
                *length <= static_cast<std::uint64_t>(body_.reserveLimit)) {
                body_.bytes.reserve(static_cast<qsizetype>(*length));
            }
            error = {};
        }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& error)
        {
            std::size_t taken = 0;
            for (const auto piece : boost::beast::buffers_range_ref(buffers)) {
                const auto* data = static_cast<const char*>(piece.data());
                const auto size = static_cast<qsizetype>(piece.size());
                if (body_.discard) {
                    // Dropped: the request was answered already.
                } else if (body_.sink) {
                    body_.sink(QByteArray(data, size));
                } else {
                    body_.bytes.append(data, size);
                }
                body_.received += size;
                taken += piece.size();
            }
            error = {};
            return taken;
        }

        void finish(boost::beast::error_code& error) { error = {}; }

    private:
        value_type& body_;
    };
};

}  // namespace

struct HttpConnection::Parser {
    http::request_parser<ByteArrayBody> parser;
};

HttpConnection::HttpConnection(QTcpSocket* socket, const HttpLimits& limits, QObject* parent)
    : QObject(parent),
      socket_(socket),
      peer_(socket->peerAddress()),
      limits_(limits),
      parser_(std::make_unique<Parser>())
{
    socket_->setParent(this);
    parser_->parser.header_limit(static_cast<std::uint32_t>(limits_.headerBytes));
    // The body size is counted here, so that a body over the limit still gets
    // the sync server's own reply. (boost::none would mean "no limit", but
    // this Boost version compares lengths against it as if it were zero.)
    parser_->parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    parser_->parser.eager(true);
    parser_->parser.get().body().reserveLimit = limits_.bodyBytes;

    headerTimer_.setSingleShot(true);
    connect(&headerTimer_, &QTimer::timeout, this, [this] {
        if (!headerDone_) {
            fail();
        }
    });
    headerTimer_.start(limits_.headerTime);

    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!responded_) {
            fail();
        }
    });
}

HttpConnection::~HttpConnection() = default;

qint64 HttpConnection::bodyReceived() const
{
    return parser_->parser.get().body().received;
}

QByteArray HttpConnection::takeBody()
{
    return std::exchange(parser_->parser.get().body().bytes, QByteArray());
}

void HttpConnection::streamBody(BodySink sink)
{
    if (tooLarge_ || responded_ || finished_) {
        return;
    }
    auto& body = parser_->parser.get().body();
    if (!body.bytes.isEmpty()) {
        sink(std::exchange(body.bytes, QByteArray()));
    }
    body.sink = std::move(sink);
}

void HttpConnection::dropBody()
{
    pending_.clear();
    auto& body = parser_->parser.get().body();
    body.bytes = QByteArray();
    body.sink = nullptr;
}

void HttpConnection::onReadyRead()
{
    if (failed_ || finished_) {
        return;
    }
    if (draining_ && (tooLarge_ || headerTooLarge_)) {
        // Nothing more can be parsed: what arrives is dropped until closing.
        socket_->readAll();
        return;
    }
    if (pending_.isEmpty()) {
        pending_ = socket_->readAll();  // taken over, not copied
    } else {
        pending_ += socket_->readAll();
    }
    feed();
}

void HttpConnection::refuseHeader()
{
    headerTooLarge_ = true;
    headerTimer_.stop();
    pending_.clear();
    emit headerRefused();
    if (!responded_) {
        fail();
    }
}

bool HttpConnection::takeHeader()
{
    headerDone_ = true;
    headerTimer_.stop();
    const auto& parser = parser_->parser;
    const auto& message = parser.get();
    request_.method = bytesOf(message.method_string());
    request_.target = bytesOf(message.target());
    if (request_.target.size() > limits_.targetBytes) {
        fail();
        return false;
    }
    const qsizetype query = request_.target.indexOf('?');
    request_.path = query < 0 ? request_.target : request_.target.left(query);
    for (const auto& field : message) {
        request_.headers.insert(bytesOf(field.name_string()).toLower(), bytesOf(field.value()));
    }
    if (const auto length = parser.content_length()) {
        request_.contentLength = static_cast<qint64>(*length);
        tooLarge_ = *length > static_cast<std::uint64_t>(limits_.bodyBytes);
    }
    emit headerReady();
    return !finished_;
}

void HttpConnection::feed()
{
    auto& parser = parser_->parser;
    while (!pending_.isEmpty() && !messageDone_ && !tooLarge_ && !failed_) {
        // The parser's own limit counts only what one call is given, and the
        // fields it has taken are forgotten: the header is measured here, and
        // the parser is never offered more of it than the limit leaves.
        auto offered = static_cast<std::size_t>(pending_.size());
        if (!headerDone_) {
            offered = std::min<std::size_t>(
                offered, static_cast<std::size_t>(limits_.headerBytes - headerReceived_));
        }
        boost::beast::error_code error;
        std::size_t used = 0;
        try {
            used = parser.put(boost::asio::buffer(pending_.constData(), offered), error);
        } catch (const std::length_error&) {
            // One field over what the parser can hold (64 KiB).
            refuseHeader();
            return;
        }
        if (!headerDone_ && !parser.is_header_done()) {
            headerReceived_ += static_cast<qsizetype>(used);
        }
        if (used >= static_cast<std::size_t>(pending_.size())) {
            pending_.clear();
        } else {
            pending_.remove(0, static_cast<qsizetype>(used));
        }
        if (error == http::error::header_limit ||
            (error == http::error::need_more &&
             headerReceived_ + pending_.size() >= limits_.headerBytes)) {
            // All the limit allows was offered and the header did not end in it.
            refuseHeader();
            return;
        }
        if (error == http::error::need_more) {
            break;
        }
        if (error) {
            fail();
            return;
        }
        // Known before the handler runs, so that a reply it sends at once
        // (a refusal) closes at once when nothing more is to come.
        if (parser.is_done()) {
            messageDone_ = true;
        }
        if (!headerDone_ && parser.is_header_done() && !takeHeader()) {
            return;
        }
        if (parser.get().body().received > limits_.bodyBytes) {
            tooLarge_ = true;
        }
        emit progressed();
    }
    if (tooLarge_) {
        // The rest of an oversized body is not kept.
        dropBody();
    }
    if (responded_ && messageDone_ && !finished_) {
        // The rest of an answered request has been read: nothing can reset
        // the connection under the reply any more.
        socket_->disconnectFromHost();
    }
}

void HttpConnection::respond(int status, const QByteArray& contentType, const QByteArray& body,
                             const std::vector<std::pair<QByteArray, QByteArray>>& extraHeaders)
{
    if (responded_ || finished_ || socket_->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    responded_ = true;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                      "\r\nContent-Type: " + contentType +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n";
    for (const auto& [name, value] : extraHeaders) {
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    socket_->write(head);
    socket_->write(body);
    if (messageDone_) {
        socket_->disconnectFromHost();
        return;
    }
    closeWhenDrained();
}

void HttpConnection::closeWhenDrained()
{
    // The peer may still be sending what nobody reads. Closing now, with its
    // data unread, would reset the connection and could destroy the reply
    // before the peer reads it; so its data is read and dropped first: the
    // rest of an announced body (the connection closes as soon as it is in),
    // or whatever comes for a moment when the request cannot be parsed on.
    draining_ = true;
    if (headerTooLarge_) {
        // Nothing the peer still sends can be parsed: it is told at once
        // that the reply is all, while its data is still read and dropped.
        endSendingWhenWritten();
    }
    if (!tooLarge_ && !headerTooLarge_ && headerDone_) {
        auto& body = parser_->parser.get().body();
        body.bytes = QByteArray();
        body.sink = nullptr;
        body.discard = true;  // what is still to parse is counted, not kept
    } else {
        dropBody();
    }
    QTimer::singleShot(kDrainTime, this, [this] {
        if (!finished_) {
            socket_->disconnectFromHost();
        }
    });
}

void HttpConnection::endSendingWhenWritten()
{
    auto shutDown = [this] {
        const qintptr descriptor = socket_->socketDescriptor();
        if (descriptor < 0) {
            return;
        }
#ifdef Q_OS_WIN
        ::shutdown(static_cast<SOCKET>(descriptor), SD_SEND);
#else
        ::shutdown(static_cast<int>(descriptor), SHUT_WR);
#endif
    };
    socket_->flush();
    if (socket_->bytesToWrite() == 0) {
        shutDown();
        return;
    }
    auto written = std::make_shared<QMetaObject::Connection>();
    *written = connect(socket_, &QTcpSocket::bytesWritten, this, [this, written, shutDown] {
        if (socket_->bytesToWrite() == 0) {
            disconnect(*written);
            shutDown();
        }
    });
}

void HttpConnection::abort()
{
    if (finished_) {
        return;
    }
    socket_->abort();
    finish();
}

void HttpConnection::fail()
{
    failed_ = true;
    emit progressed();
    abort();
}

void HttpConnection::finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    headerTimer_.stop();
    parser_->parser.get().body().sink = nullptr;
    if (!messageDone_) {
        failed_ = true;
    }
    emit progressed();
    emit finished();
    deleteLater();
}

QCoro::Task<QByteArray> readBody(QPointer<HttpConnection> connection,
                                 std::chrono::milliseconds timeout)
{
    co_await waitForBody(connection, timeout);
    QByteArray body = connection->takeBody();
    co_return body;
}

QCoro::Task<void> waitForBody(QPointer<HttpConnection> connection,
                              std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (!connection) {
            throw ConnectionLost();
        }
        if (connection->bodyTooLarge()) {
            throw SyncRejection(kBodyTooLarge);
        }
        if (connection->bodyComplete()) {
            co_return;
        }
        if (connection->failed()) {
            throw ConnectionLost();
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            throw BodyTimeout();
        }
        co_await waitForSignal(connection.data(), &HttpConnection::progressed, left);
    }
}

}  // namespace welmora::sync
