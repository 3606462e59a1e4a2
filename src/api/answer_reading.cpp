/*
 * Turns body pieces into JSON events and into response text as they arrive. JsonBodyReader decodes
 * strictly and passes the result to the push parser; its first failure turns later calls into
 * no-ops. ResponseTextSpool fills up to two candidate texts side by side, one strictly decoded and
 * one repaired, and commit picks the decoded one if it survived. Both take the pieces in order
 * through feed and then need one finish.
 */
#include "api/answer_reading.h"

namespace accbridge {

JsonBodyReader::JsonBodyReader(const platform::HttpResponse& head, json::Events& events)
    : parser_(events) {
  if (head.declaresUtf8()) return;
  charset_ = head.charset();
  decoder_ = platform::CharsetDecoder::open(charset_);
  if (!decoder_) failure_ = "the body does not decode as " + charset_;
}

void JsonBodyReader::feed(std::string_view bytes) {
  if (failure_) return;
  // The constructor leaves charset_ empty for a body declared as UTF-8, which goes to the parser
  // undecoded.
  if (charset_.empty()) return parse(bytes);
  decoded_.clear();
  if (!decoder_->decode(bytes, decoded_)) {
    failure_ = "the body does not decode as " + charset_;
    return;
  }
  parse(decoded_);
}

void JsonBodyReader::finish() {
  if (failure_) return;
  if (decoder_) {
    decoded_.clear();
    if (!decoder_->finish(decoded_)) {
      failure_ = "the body does not decode as " + charset_;
      return;
    }
    parse(decoded_);
  }
  // The decoder's last output may just have failed to parse, and a parser that has thrown must not
  // be asked to finish.
  if (failure_) return;
  try {
    parser_.finish();
  } catch (const json::ParseError& error) {
    failure_ = error.what();
  }
}

void JsonBodyReader::parse(std::string_view text) {
  try {
    parser_.feed(text);
  } catch (const json::ParseError& error) {
    failure_ = error.what();
  }
}

ResponseTextSpool::ResponseTextSpool(const platform::HttpResponse& head,
                                     platform::OutputTarget& target, bool wantedOnlyIfJson)
    : repaired_(target, kSpoolMemoryLimit) {
  if (!head.declaresUtf8() || !wantedOnlyIfJson) repair_.emplace();
  if (head.declaresUtf8()) return;
  decoder_ = platform::CharsetDecoder::open(head.charset());
  if (decoder_) decoded_ = std::make_unique<platform::SpooledFile>(target, kSpoolMemoryLimit);
}

void ResponseTextSpool::feed(std::string_view bytes) {
  if (decoded_) {
    piece_.clear();
    if (decoder_->decode(bytes, piece_)) {
      decoded_->writeText(piece_);
    } else {
      // One piece that does not decode drops the whole decoded text for good. Nothing is lost, as
      // repaired_ has received each piece from the start.
      decoded_.reset();
    }
  }
  if (!repair_) {
    repaired_.writeText(bytes);
    return;
  }
  piece_.clear();
  repair_->feed(bytes, piece_);
  repaired_.writeText(piece_);
}

void ResponseTextSpool::finish() {
  if (decoded_) {
    piece_.clear();
    if (decoder_->finish(piece_)) {
      decoded_->writeText(piece_);
    } else {
      decoded_.reset();
    }
  }
  if (!repair_) return;
  piece_.clear();
  repair_->finish(piece_);
  repaired_.writeText(piece_);
}

void ResponseTextSpool::commit() {
  if (decoded_) {
    decoded_->commit();
  } else {
    repaired_.commit();
  }
}

}  // namespace accbridge
