// The machinery every wire document shares. A document declares its members
// once, in a field table (JSON key, member, written always or only when set,
// validation rule); encoding, decoding, validation and printing are derived
// from that table here. Adding a document takes a struct like this one:
//
//   struct ThingData {
//     std::shared_ptr<ThingAttributes> Attributes{};
//     UUIDV4 ID{};
//     std::string Type{};
//
//     static constexpr auto Fields() {
//       return std::tuple{
//           QUORSVC_FIELD(Attributes, "attributes", Check("data.attributes")),
//           QUORSVC_FIELD(ID, "id", Check("data.id")),   // UUIDV4's own rule
//           QUORSVC_FIELD(Type, "type", OneOf(kThingTypeValues, "data.type")),
//       };
//     }
//     QUORSVC_DOCUMENT(ThingData);  // Validate, MarshalBinary, UnmarshalBinary
//   };
//
// QUORSVC_DOCUMENT comes last: its methods need the table's type, which C++
// knows only once the body of Fields has been read.
//
// The common top-level shapes ({data} and {data, links}) are declared in one
// line each with the templates of envelope.h.
// Members are written in table order; pass kAlways before the rule for a member
// that is written even when empty (lists: a missing one as null). Member kinds:
// std::string and the value types (TextValue), std::int64_t, Any,
// std::shared_ptr<Document>, std::optional<std::vector<...>>, Links.
#pragma once

#include <string>
#include <string_view>

#include "quorsvc/models/codec.h"
#include "quorsvc/models/field_table.h"
#include "quorsvc/models/field_validation.h"
#include "quorsvc/models/printer.h"
#include "support/error.h"
#include "support/formats.h"

// Declares a document's Validate, MarshalBinary and UnmarshalBinary.
#define QUORSVC_DOCUMENT(Type) QUORSVC_DOCUMENT_NAMED(Type, #Type)
#define QUORSVC_DOCUMENT_NAMED(Type, name)                                                                 \
  static constexpr std::string_view kTypeName = name;                                                      \
  /* Nothing when valid, else a CompositeValidationError of the failing members, in member order. */      \
  ::support::Error Validate(const ::support::FormatRegistry& formats) const {                              \
    return ::quorsvc::models::ValidateFields(*this, formats);                                              \
  }                                                                                                        \
  /* The JSON text; never fails (see the free MarshalBinary for an absent document). */                   \
  ::support::Result<std::string> MarshalBinary() const { return ::quorsvc::models::Encode(*this); }        \
  /* Decodes into a fresh document; takes it over only on success. */                                     \
  ::support::Error UnmarshalBinary(std::string_view data) { return ::quorsvc::models::Decode(data, *this); } \
  using Self = Type

// One row of a field table: member, JSON key, then optionally kAlways and a rule.
#define QUORSVC_FIELD(member, key, ...) \
  ::quorsvc::models::MakeField(#member, key, &Self::member __VA_OPT__(, ) __VA_ARGS__)
