#pragma once

#include "pion/net/BodyBudget.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace pion::net {

// A request body as the server reads it: text that grows as its bytes arrive, each growth of
// its memory taken from the body budget first. A body thus holds about what has come of it,
// whatever length it announced; one that would go beyond the budget ends the read with
// body_limit and `over_budget` set.
struct BudgetedBody {
    struct value_type {
        std::string text;
        // Set before the body is read; without one nothing is taken.
        BodyBudget::SharePtr share;
        bool over_budget = false;
        // Told of every piece of the body that comes, with its length, when set.
        std::function<void(std::size_t)> arrived;
    };

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body)
        {}

        void init(const boost::optional<std::uint64_t>& length, boost::system::error_code& ec)
        {
            announced_ = length ? *length : 0;
            ec = {};
        }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::system::error_code& ec)
        {
            const std::size_t extra = boost::asio::buffer_size(buffers);
            if (!makeRoom(body_.text.size() + extra)) {
                body_.over_budget = true;
                ec = boost::beast::http::error::body_limit;
                return 0;
            }
            for (const auto buffer : boost::beast::buffers_range_ref(buffers))
                body_.text.append(static_cast<const char*>(buffer.data()), buffer.size());
            if (body_.arrived)
                body_.arrived(extra);
            ec = {};
            return extra;
        }

        void finish(boost::system::error_code& ec) { ec = {}; }

    private:
        // The first room a body gets; then it doubles, but never beyond the announced length.
        static constexpr std::size_t FIRST_ROOM = 256;

        // Each step at least doubles the capacity, so the string takes exactly what is asked
        // (a smaller step would be rounded up to double by the string itself), and the step
        // that would pass half the announced length goes to that length at once.
        bool makeRoom(std::size_t needed)
        {
            if (needed <= body_.text.capacity())
                return true;
            std::size_t room = std::max({2 * body_.text.capacity(), needed, FIRST_ROOM});
            if (announced_ != 0 && room < announced_ && 2 * room > announced_)
                room = static_cast<std::size_t>(announced_);
            if (body_.share && !body_.share->grow(room - taken_))
                return false;
            taken_ = room;
            body_.text.reserve(room);
            return true;
        }

        value_type& body_;
        std::uint64_t announced_ = 0;
        std::size_t taken_ = 0;
    };
};

} // namespace pion::net
