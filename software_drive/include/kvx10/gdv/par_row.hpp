// The vocabulary in which a component declares its parameters.
//
//   using Row = ParRow<Homing>;
//   constexpr Row rows[] = {
//       Row::parameter<&Homing::search_speed>(ParId::HomingSearchSpeed).range(0.0f, max_real),
//       Row::reading<&Homing::position_valid>(ParId::HomePositionValid),
//       Row::list_command<start>(ParId::StartHoming, {ParId::HomingPosition, ParId::HomingMode}),
//   };
//   table.add<&GdvAxis::homing>(rows);
//
// Variables are named by a path from the owner: member pointers, `at<index>`, or functions that
// return a reference. A variable is 32 bits wide (an integer, an enum or a float) or an `IntFlo`,
// because cyclic inputs read it as a word. The type on the wire comes from the ParID catalogue
// unless the row gives one; a row whose variable or function disagrees with it does not compile.
//
// Functions are free functions, members of the owner or lambdas. They return `DriveError` or
// nothing, and take, in any order, whichever they need of `GdvAxis&`, `Owner&`, `const ParWrite&`
// and, by value, the values written. A write runs guard, range, check, writer (by default the
// plain store) and then; the first error ends it.
//
// A component that exists several times names one ParID for each instance, `{axis, virtual axis}`,
// and its rows are added once for each. `ParId::None` stands for "not on this instance".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include <kvx10/dfb.hpp>
#include <kvx10/gdv/int_flo.hpp>
#include <kvx10/gdv/par_call.hpp>

namespace kvx10::gdv {

/// The ParIDs of one row, one for each instance of its owner.
struct ParIds {
  std::array<ParId, 5> of_instance{};
  ParType type;  ///< As catalogued.

  template <std::same_as<ParId>... Ids>
  constexpr ParIds(Ids... ids) : of_instance{ids...}, type{par_type(first())} {}

  /// A parameter of a drive function block. Needs <kvx10/dfb_catalogue.hpp>.
  template <std::same_as<DfbPar> Par>
  constexpr ParIds(Par par)
      : of_instance{dfb_par_id(par, 0)}, type{find_dfb_parameter(par)->type} {}

  constexpr ParId first() const {
    return of_instance[0] != ParId::None ? of_instance[0] : of_instance[1];
  }
};

/// A row with its owner's type erased, as the table and the dispatch see it.
struct ParIdTabRow {
  enum class Kind : std::uint8_t {
    Value,      ///< One value, or none.
    List,       ///< The values of several ParIDs.
    Block,      ///< A length, followed by a data block.
    ListBlock,  ///< The values of several ParIDs and a length, followed by a data block.
    Segment,    ///< Part of a data block; the row's function handles the message itself.
  };
  enum class Range : std::uint8_t { None, Real, Signed, Unsigned };

  ParIds ids;
  Kind kind = Kind::Value;
  Range range = Range::None;
  bool readable = false;
  bool writable = false;
  bool while_controller_on = true;
  bool cyclic = true;
  bool position = false;  ///< The variable is an `IntFlo`.
  bool is_constant = false;
  std::uint8_t count = 1;
  std::array<ParType, max_list_length> types{};
  std::array<ParId, max_list_length> list{};
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  const void* (*variable)(void* owner) = nullptr;
  ParHook guard = nullptr;
  ParHook check = nullptr;
  ParHook writer = nullptr;
  ParHook then = nullptr;
  ParHook before_read = nullptr;
  ParHook complete = nullptr;

  constexpr ParType type() const { return types[0]; }
  constexpr bool holds_values() const { return kind == Kind::Value || kind == Kind::List; }
  constexpr bool is_block() const { return kind == Kind::Block || kind == Kind::ListBlock; }
};

namespace detail {

/// Not constexpr, so that reaching it in a constant row is a compile error that names the cause.
void row_disagrees_with_the_data_type_of_its_parid();

template <class T>
constexpr void expect_type(ParType type) {
  if (!is_number(type) || (type == ParType::R4) != std::is_same_v<T, float>) {
    row_disagrees_with_the_data_type_of_its_parid();
  }
}

template <class... A>
constexpr void expect_types([[maybe_unused]] const ParIdTabRow& row, ArgumentList<A...>) {
  [[maybe_unused]] std::size_t slot = 0;
  ((std::is_reference_v<A> ? void() : expect_type<A>(row.types[slot++])), ...);
}

template <auto Value>
inline constexpr std::uint32_t constant_word = to_word(Value);

}  // namespace detail

template <class Owner>
class ParRow {
 public:
  using OwnerType = Owner;
  using Kind = ParIdTabRow::Kind;

  /// Stands for "as the catalogue says" in place of a row's data type.
  static constexpr ParType catalogued = ParType::Unknown;

  /// A variable that can only be read.
  template <auto... Path>
  static constexpr ParRow reading(ParIds ids, ParType type = catalogued) {
    using Variable = std::remove_cvref_t<decltype(detail::follow<Path...>(std::declval<Owner&>()))>;
    static_assert(sizeof(Variable) == 4 || std::is_same_v<Variable, IntFlo>,
                  "a parameter's variable is 32 bits wide or an IntFlo");
    ParRow result{ids, type};
    detail::expect_type<Variable>(result.row_.type());
    result.row_.readable = true;
    result.row_.position = std::is_same_v<Variable, IntFlo>;
    result.row_.variable = locate<Path...>;
    return result;
  }

  /// A variable that can be read and written, also cyclically and while the controller is on.
  template <auto... Path>
  static constexpr ParRow parameter(ParIds ids, ParType type = catalogued) {
    return reading<Path...>(ids, type).with(&ParIdTabRow::writable, true);
  }

  /// A parameter whose value is the ParID that the source at `Path` reads every cycle.
  template <auto... Path>
  static constexpr ParRow input(ParIds ids) {
    using Source = std::remove_cvref_t<decltype(detail::follow<Path...>(std::declval<Owner&>()))>;
    return parameter<Path..., &Source::par_id>(ids, ParType::UI2).template writer<bind<Path...>>();
  }

  /// A word that can only be read, and whose address `Function` gives for the owner.
  template <auto Function>
  static constexpr ParRow located(ParIds ids, ParType type = catalogued) {
    ParRow result{ids, type};
    result.row_.readable = true;
    result.row_.variable = [](void* owner) -> const void* {
      return Function(*static_cast<Owner*>(owner));
    };
    return result;
  }

  /// A value that never changes.
  template <auto Value>
  static constexpr ParRow constant(ParIds ids, ParType type = catalogued) {
    return located<locate_constant<Value>>(ids, type).with(&ParIdTabRow::is_constant, true);
  }

  /// Takes a write without keeping the value, and reads as 0.
  static constexpr ParRow accepted(ParIds ids, ParType type = catalogued) {
    return constant<0>(ids, type).with(&ParIdTabRow::writable, true).template writer<ignore>();
  }

  /// Can only be written, and has no variable of its own.
  template <auto Function>
  static constexpr ParRow command(ParIds ids, ParType type = catalogued) {
    return ParRow{ids, type}.with(&ParIdTabRow::writable, true).template writer<Function>();
  }

  /// A command that carries values in the formats of the listed ParIDs.
  template <auto Function>
  static constexpr ParRow list_command(ParIds ids, std::initializer_list<ParId> list) {
    return ParRow{ids, list}.with(&ParIdTabRow::writable, true).template writer<Function>();
  }

  /// Answers with the variables of the listed ParIDs.
  static constexpr ParRow list_reading(ParIds ids, std::initializer_list<ParId> list) {
    return ParRow{ids, list}.with(&ParIdTabRow::readable, true);
  }

  /// A data block; `download` and `upload` say which way it can travel. The values of `leading`
  /// precede the length in the announcement.
  static constexpr ParRow data_block(ParIds ids, std::initializer_list<ParId> leading = {}) {
    ParRow result{ids, leading};
    result.row_.kind = leading.size() == 0 ? Kind::Block : Kind::ListBlock;
    result.row_.types[result.row_.count++] = ParType::UI4;
    return result;
  }

  /// A segment of a data block; `writer` or `read_first` gets the `Message&`.
  static constexpr ParRow segment(ParIds ids) {
    return ParRow{ids, ParType::None}.with(&ParIdTabRow::kind, Kind::Segment);
  }

  constexpr ParRow write_only() const { return with(&ParIdTabRow::readable, false); }
  constexpr ParRow not_cyclic() const { return with(&ParIdTabRow::cyclic, false); }
  constexpr ParRow controller_off_only() const {
    return not_cyclic().with(&ParIdTabRow::while_controller_on, false);
  }

  /// Runs before anything else and may refuse the write.
  template <auto Function>
  constexpr ParRow guard() const {
    return with(&ParIdTabRow::guard, hook<Function>());
  }

  /// The bounds' type (float, int32_t or uint32_t) chooses the check and its error numbers.
  template <class T>
  constexpr ParRow range(T min, T max) const {
    using enum ParIdTabRow::Range;
    detail::expect_type<T>(row_.type());
    constexpr auto kind = std::is_same_v<T, float> ? Real : std::is_signed_v<T> ? Signed : Unsigned;
    return with(&ParIdTabRow::range, kind)
        .with(&ParIdTabRow::min, to_word(min))
        .with(&ParIdTabRow::max, to_word(max));
  }

  /// Runs after the range check and may refuse the write.
  template <auto Function>
  constexpr ParRow check() const {
    return with(&ParIdTabRow::check, hook<Function>());
  }

  /// Any other value is "outside the valid range".
  template <auto First, decltype(First)... Others>
  constexpr ParRow one_of() const {
    return check<expect_one_of<First, Others...>>();
  }

  /// A larger value is "outside the valid range".
  template <std::uint32_t Max>
  constexpr ParRow at_most() const {
    return check<expect_at_most<Max>>();
  }

  /// Takes the place of the plain store.
  template <auto Function>
  constexpr ParRow writer() const {
    return with(&ParIdTabRow::writable, true).with(&ParIdTabRow::writer, hook<Function>());
  }

  /// Runs when the value has been taken.
  template <auto Function>
  constexpr ParRow then() const {
    return with(&ParIdTabRow::then, hook<Function>());
  }

  /// Runs before every read and may refuse it. Such a row cannot serve as a cyclic input.
  template <auto Function>
  constexpr ParRow read_first() const {
    return with(&ParIdTabRow::readable, true).with(&ParIdTabRow::before_read, hook<Function>());
  }

  /// `Complete` gets the whole `DataBlock&`. A `check` sees the announcement (the leading values
  /// and the length) and may refuse the download.
  template <auto Complete>
  constexpr ParRow download() const {
    return writer<ignore>().with(&ParIdTabRow::complete, hook<Complete>());
  }

  /// `Start` tells the `Upload&` which bytes to send, or refuses.
  template <auto Start>
  constexpr ParRow upload() const {
    return read_first<Start>();
  }

  constexpr const ParIdTabRow& erased() const { return row_; }

 private:
  constexpr ParRow(ParIds ids, ParType type) : row_{.ids = ids} {
    row_.types[0] = type == catalogued ? ids.type : type;
    if (row_.type() > ParType::R4) detail::row_disagrees_with_the_data_type_of_its_parid();
  }

  constexpr ParRow(ParIds ids, std::initializer_list<ParId> list)
      : row_{.ids = ids, .kind = Kind::List, .count = 0} {
    for (const ParId listed : list) {
      row_.list[row_.count] = listed;
      row_.types[row_.count++] = par_type(listed);
    }
  }

  template <class Field>
  constexpr ParRow with(Field ParIdTabRow::*field, std::type_identity_t<Field> value) const {
    ParRow result = *this;
    result.row_.*field = value;
    return result;
  }

  template <auto Function>
  constexpr ParHook hook() const {
    detail::expect_types(row_, detail::ArgumentsOf<Function>{});
    return detail::hook<Owner, Function>;
  }

  template <auto... Path>
  static const void* locate(void* owner) {
    return &detail::follow<Path...>(*static_cast<Owner*>(owner));
  }

  template <auto Value>
  static const void* locate_constant(const Owner&) {
    return &detail::constant_word<Value>;
  }

  template <auto... Path>
  static DriveError bind(GdvAxis& axis, Owner& owner, ParId source) {
    return detail::follow<Path...>(owner).bind(axis, source);
  }

  template <auto First, auto... Others>
  static DriveError expect_one_of(decltype(First) value) {
    if (value == First || (... || (value == Others))) return {};
    return ErrorCode::ParameterOutOfRange;
  }

  template <std::uint32_t Max>
  static DriveError expect_at_most(std::uint32_t value) {
    return value <= Max ? DriveError{} : ErrorCode::ParameterOutOfRange;
  }

  static void ignore() {}

  ParIdTabRow row_;
};

}  // namespace kvx10::gdv
