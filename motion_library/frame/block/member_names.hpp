// The names of an instance's members, found at compile time, so that the skeleton can hold each
// instance to what its kind declares (block_kind.hpp).
//
// An instance is a plain aggregate. Its members are counted by initialising it from so many empty
// braces, bound one by one with a structured binding, and named from the signature that the
// compiler gives a template whose argument is the address of one of them. Nothing of this is left
// in the program: it all runs while the block's file is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kvx10::mc::reflection {

/// The most members that an instance may have. To raise it, lengthen the two lists of macros and
/// the two ladders below; `takes_braces` keeps one rung more, to tell an instance that has more.
inline constexpr std::size_t max_members = 128;

// clang-format off
#define KVX10_BRACES_1 {}
// Each list is the one before it plus one more pair of braces, so the number in the name is the
// number of braces. The preprocessor unfolds the chain where a list is used, not where it is
// defined, which is why all the links must still be defined at the two ladders and can be dropped
// only after them.
#define KVX10_BRACES_2 KVX10_BRACES_1, {}
#define KVX10_BRACES_3 KVX10_BRACES_2, {}
#define KVX10_BRACES_4 KVX10_BRACES_3, {}
// Unfolded, this becomes five empty pairs of braces with four commas between them. The leading
// comma belongs to the added pair, so no list ends in a stray comma.
#define KVX10_BRACES_5 KVX10_BRACES_4, {}
#define KVX10_BRACES_6 KVX10_BRACES_5, {}
#define KVX10_BRACES_7 KVX10_BRACES_6, {}
#define KVX10_BRACES_8 KVX10_BRACES_7, {}
#define KVX10_BRACES_9 KVX10_BRACES_8, {}
#define KVX10_BRACES_10 KVX10_BRACES_9, {}
#define KVX10_BRACES_11 KVX10_BRACES_10, {}
#define KVX10_BRACES_12 KVX10_BRACES_11, {}
#define KVX10_BRACES_13 KVX10_BRACES_12, {}
#define KVX10_BRACES_14 KVX10_BRACES_13, {}
#define KVX10_BRACES_15 KVX10_BRACES_14, {}
#define KVX10_BRACES_16 KVX10_BRACES_15, {}
#define KVX10_BRACES_17 KVX10_BRACES_16, {}
#define KVX10_BRACES_18 KVX10_BRACES_17, {}
#define KVX10_BRACES_19 KVX10_BRACES_18, {}
#define KVX10_BRACES_20 KVX10_BRACES_19, {}
#define KVX10_BRACES_21 KVX10_BRACES_20, {}
#define KVX10_BRACES_22 KVX10_BRACES_21, {}
#define KVX10_BRACES_23 KVX10_BRACES_22, {}
#define KVX10_BRACES_24 KVX10_BRACES_23, {}
#define KVX10_BRACES_25 KVX10_BRACES_24, {}
#define KVX10_BRACES_26 KVX10_BRACES_25, {}
#define KVX10_BRACES_27 KVX10_BRACES_26, {}
#define KVX10_BRACES_28 KVX10_BRACES_27, {}
// A link must name its direct predecessor. If one of them skipped a number, that list and each
// longer one would be a brace short, and takes_braces would accept one brace too many for some
// types. The count would then be too high, and the structured binding in tie_members would not
// compile for them.
#define KVX10_BRACES_29 KVX10_BRACES_28, {}
#define KVX10_BRACES_30 KVX10_BRACES_29, {}
#define KVX10_BRACES_31 KVX10_BRACES_30, {}
#define KVX10_BRACES_32 KVX10_BRACES_31, {}
#define KVX10_BRACES_33 KVX10_BRACES_32, {}
#define KVX10_BRACES_34 KVX10_BRACES_33, {}
#define KVX10_BRACES_35 KVX10_BRACES_34, {}
#define KVX10_BRACES_36 KVX10_BRACES_35, {}
#define KVX10_BRACES_37 KVX10_BRACES_36, {}
#define KVX10_BRACES_38 KVX10_BRACES_37, {}
#define KVX10_BRACES_39 KVX10_BRACES_38, {}
#define KVX10_BRACES_40 KVX10_BRACES_39, {}
#define KVX10_BRACES_41 KVX10_BRACES_40, {}
#define KVX10_BRACES_42 KVX10_BRACES_41, {}
#define KVX10_BRACES_43 KVX10_BRACES_42, {}
#define KVX10_BRACES_44 KVX10_BRACES_43, {}
#define KVX10_BRACES_45 KVX10_BRACES_44, {}
#define KVX10_BRACES_46 KVX10_BRACES_45, {}
#define KVX10_BRACES_47 KVX10_BRACES_46, {}
#define KVX10_BRACES_48 KVX10_BRACES_47, {}
#define KVX10_BRACES_49 KVX10_BRACES_48, {}
#define KVX10_BRACES_50 KVX10_BRACES_49, {}
#define KVX10_BRACES_51 KVX10_BRACES_50, {}
#define KVX10_BRACES_52 KVX10_BRACES_51, {}
#define KVX10_BRACES_53 KVX10_BRACES_52, {}
#define KVX10_BRACES_54 KVX10_BRACES_53, {}
#define KVX10_BRACES_55 KVX10_BRACES_54, {}
#define KVX10_BRACES_56 KVX10_BRACES_55, {}
#define KVX10_BRACES_57 KVX10_BRACES_56, {}
#define KVX10_BRACES_58 KVX10_BRACES_57, {}
#define KVX10_BRACES_59 KVX10_BRACES_58, {}
#define KVX10_BRACES_60 KVX10_BRACES_59, {}
#define KVX10_BRACES_61 KVX10_BRACES_60, {}
#define KVX10_BRACES_62 KVX10_BRACES_61, {}
#define KVX10_BRACES_63 KVX10_BRACES_62, {}
// Empty braces are used rather than a value such as 0, because they can initialise numbers,
// enumerations, pointers, arrays and nested structures alike. They carry no value, so no narrowing
// conversion can make the test fail for the wrong reason.
#define KVX10_BRACES_64 KVX10_BRACES_63, {}
#define KVX10_BRACES_65 KVX10_BRACES_64, {}
#define KVX10_BRACES_66 KVX10_BRACES_65, {}
#define KVX10_BRACES_67 KVX10_BRACES_66, {}
#define KVX10_BRACES_68 KVX10_BRACES_67, {}
#define KVX10_BRACES_69 KVX10_BRACES_68, {}
#define KVX10_BRACES_70 KVX10_BRACES_69, {}
#define KVX10_BRACES_71 KVX10_BRACES_70, {}
#define KVX10_BRACES_72 KVX10_BRACES_71, {}
#define KVX10_BRACES_73 KVX10_BRACES_72, {}
#define KVX10_BRACES_74 KVX10_BRACES_73, {}
#define KVX10_BRACES_75 KVX10_BRACES_74, {}
#define KVX10_BRACES_76 KVX10_BRACES_75, {}
#define KVX10_BRACES_77 KVX10_BRACES_76, {}
#define KVX10_BRACES_78 KVX10_BRACES_77, {}
#define KVX10_BRACES_79 KVX10_BRACES_78, {}
#define KVX10_BRACES_80 KVX10_BRACES_79, {}
#define KVX10_BRACES_81 KVX10_BRACES_80, {}
#define KVX10_BRACES_82 KVX10_BRACES_81, {}
#define KVX10_BRACES_83 KVX10_BRACES_82, {}
#define KVX10_BRACES_84 KVX10_BRACES_83, {}
#define KVX10_BRACES_85 KVX10_BRACES_84, {}
#define KVX10_BRACES_86 KVX10_BRACES_85, {}
#define KVX10_BRACES_87 KVX10_BRACES_86, {}
#define KVX10_BRACES_88 KVX10_BRACES_87, {}
#define KVX10_BRACES_89 KVX10_BRACES_88, {}
#define KVX10_BRACES_90 KVX10_BRACES_89, {}
#define KVX10_BRACES_91 KVX10_BRACES_90, {}
#define KVX10_BRACES_92 KVX10_BRACES_91, {}
#define KVX10_BRACES_93 KVX10_BRACES_92, {}
#define KVX10_BRACES_94 KVX10_BRACES_93, {}
#define KVX10_BRACES_95 KVX10_BRACES_94, {}
// Macros know no namespaces, so the prefix is what keeps these helpers apart from the macros of
// other headers while they are defined.
#define KVX10_BRACES_96 KVX10_BRACES_95, {}
#define KVX10_BRACES_97 KVX10_BRACES_96, {}
#define KVX10_BRACES_98 KVX10_BRACES_97, {}
#define KVX10_BRACES_99 KVX10_BRACES_98, {}
#define KVX10_BRACES_100 KVX10_BRACES_99, {}
#define KVX10_BRACES_101 KVX10_BRACES_100, {}
#define KVX10_BRACES_102 KVX10_BRACES_101, {}
#define KVX10_BRACES_103 KVX10_BRACES_102, {}
#define KVX10_BRACES_104 KVX10_BRACES_103, {}
#define KVX10_BRACES_105 KVX10_BRACES_104, {}
#define KVX10_BRACES_106 KVX10_BRACES_105, {}
#define KVX10_BRACES_107 KVX10_BRACES_106, {}
#define KVX10_BRACES_108 KVX10_BRACES_107, {}
#define KVX10_BRACES_109 KVX10_BRACES_108, {}
#define KVX10_BRACES_110 KVX10_BRACES_109, {}
#define KVX10_BRACES_111 KVX10_BRACES_110, {}
#define KVX10_BRACES_112 KVX10_BRACES_111, {}
#define KVX10_BRACES_113 KVX10_BRACES_112, {}
#define KVX10_BRACES_114 KVX10_BRACES_113, {}
#define KVX10_BRACES_115 KVX10_BRACES_114, {}
#define KVX10_BRACES_116 KVX10_BRACES_115, {}
#define KVX10_BRACES_117 KVX10_BRACES_116, {}
#define KVX10_BRACES_118 KVX10_BRACES_117, {}
#define KVX10_BRACES_119 KVX10_BRACES_118, {}
#define KVX10_BRACES_120 KVX10_BRACES_119, {}
#define KVX10_BRACES_121 KVX10_BRACES_120, {}
#define KVX10_BRACES_122 KVX10_BRACES_121, {}
#define KVX10_BRACES_123 KVX10_BRACES_122, {}
#define KVX10_BRACES_124 KVX10_BRACES_123, {}
#define KVX10_BRACES_125 KVX10_BRACES_124, {}
#define KVX10_BRACES_126 KVX10_BRACES_125, {}
#define KVX10_BRACES_127 KVX10_BRACES_126, {}
// The longest list by name, equal to max_members. The test for one member more adds its extra pair
// by hand in the last rung of takes_braces, so no longer list is needed. With a maximum of 129
// there would be a list of 129 here and one of 129 names below, and the extra rung would move up
// to 130.
#define KVX10_BRACES_128 KVX10_BRACES_127, {}
#define KVX10_NAMES_1 m0
// The names count from 0 while the lists count from 1, so list n ends in m(n-1). A name's number
// is thereby the index that std::get takes for the same member: m1 is the second member, at index
// 1.
#define KVX10_NAMES_2 KVX10_NAMES_1, m1
#define KVX10_NAMES_3 KVX10_NAMES_2, m2
#define KVX10_NAMES_4 KVX10_NAMES_3, m3
// Each list is used twice in its branch of tie_members: first it introduces the names in the
// structured binding, then it passes them to std::tie. Using one macro for both keeps the two in
// the same order, on which the pairing of names and members rests.
#define KVX10_NAMES_5 KVX10_NAMES_4, m4
#define KVX10_NAMES_6 KVX10_NAMES_5, m5
#define KVX10_NAMES_7 KVX10_NAMES_6, m6
#define KVX10_NAMES_8 KVX10_NAMES_7, m7
#define KVX10_NAMES_9 KVX10_NAMES_8, m8
#define KVX10_NAMES_10 KVX10_NAMES_9, m9
#define KVX10_NAMES_11 KVX10_NAMES_10, m10
#define KVX10_NAMES_12 KVX10_NAMES_11, m11
#define KVX10_NAMES_13 KVX10_NAMES_12, m12
#define KVX10_NAMES_14 KVX10_NAMES_13, m13
#define KVX10_NAMES_15 KVX10_NAMES_14, m14
#define KVX10_NAMES_16 KVX10_NAMES_15, m15
#define KVX10_NAMES_17 KVX10_NAMES_16, m16
#define KVX10_NAMES_18 KVX10_NAMES_17, m17
#define KVX10_NAMES_19 KVX10_NAMES_18, m18
#define KVX10_NAMES_20 KVX10_NAMES_19, m19
#define KVX10_NAMES_21 KVX10_NAMES_20, m20
#define KVX10_NAMES_22 KVX10_NAMES_21, m21
#define KVX10_NAMES_23 KVX10_NAMES_22, m22
#define KVX10_NAMES_24 KVX10_NAMES_23, m23
#define KVX10_NAMES_25 KVX10_NAMES_24, m24
#define KVX10_NAMES_26 KVX10_NAMES_25, m25
#define KVX10_NAMES_27 KVX10_NAMES_26, m26
#define KVX10_NAMES_28 KVX10_NAMES_27, m27
#define KVX10_NAMES_29 KVX10_NAMES_28, m28
#define KVX10_NAMES_30 KVX10_NAMES_29, m29
#define KVX10_NAMES_31 KVX10_NAMES_30, m30
#define KVX10_NAMES_32 KVX10_NAMES_31, m31
// The names within one list must all differ, because one structured binding introduces them
// together. Different lists can share names, since only one of them is used in any one scope.
#define KVX10_NAMES_33 KVX10_NAMES_32, m32
#define KVX10_NAMES_34 KVX10_NAMES_33, m33
#define KVX10_NAMES_35 KVX10_NAMES_34, m34
#define KVX10_NAMES_36 KVX10_NAMES_35, m35
#define KVX10_NAMES_37 KVX10_NAMES_36, m36
#define KVX10_NAMES_38 KVX10_NAMES_37, m37
#define KVX10_NAMES_39 KVX10_NAMES_38, m38
#define KVX10_NAMES_40 KVX10_NAMES_39, m39
#define KVX10_NAMES_41 KVX10_NAMES_40, m40
#define KVX10_NAMES_42 KVX10_NAMES_41, m41
#define KVX10_NAMES_43 KVX10_NAMES_42, m42
#define KVX10_NAMES_44 KVX10_NAMES_43, m43
#define KVX10_NAMES_45 KVX10_NAMES_44, m44
#define KVX10_NAMES_46 KVX10_NAMES_45, m45
#define KVX10_NAMES_47 KVX10_NAMES_46, m46
#define KVX10_NAMES_48 KVX10_NAMES_47, m47
#define KVX10_NAMES_49 KVX10_NAMES_48, m48
#define KVX10_NAMES_50 KVX10_NAMES_49, m49
#define KVX10_NAMES_51 KVX10_NAMES_50, m50
#define KVX10_NAMES_52 KVX10_NAMES_51, m51
#define KVX10_NAMES_53 KVX10_NAMES_52, m52
#define KVX10_NAMES_54 KVX10_NAMES_53, m53
#define KVX10_NAMES_55 KVX10_NAMES_54, m54
#define KVX10_NAMES_56 KVX10_NAMES_55, m55
#define KVX10_NAMES_57 KVX10_NAMES_56, m56
#define KVX10_NAMES_58 KVX10_NAMES_57, m57
#define KVX10_NAMES_59 KVX10_NAMES_58, m58
#define KVX10_NAMES_60 KVX10_NAMES_59, m59
#define KVX10_NAMES_61 KVX10_NAMES_60, m60
#define KVX10_NAMES_62 KVX10_NAMES_61, m61
#define KVX10_NAMES_63 KVX10_NAMES_62, m62
// Sixty-four names, m0 to m63. These are placeholders only: the real member names never pass
// through the macros but are read later from the address of each bound member.
#define KVX10_NAMES_64 KVX10_NAMES_63, m63
#define KVX10_NAMES_65 KVX10_NAMES_64, m64
#define KVX10_NAMES_66 KVX10_NAMES_65, m65
#define KVX10_NAMES_67 KVX10_NAMES_66, m66
#define KVX10_NAMES_68 KVX10_NAMES_67, m67
#define KVX10_NAMES_69 KVX10_NAMES_68, m68
#define KVX10_NAMES_70 KVX10_NAMES_69, m69
#define KVX10_NAMES_71 KVX10_NAMES_70, m70
#define KVX10_NAMES_72 KVX10_NAMES_71, m71
#define KVX10_NAMES_73 KVX10_NAMES_72, m72
#define KVX10_NAMES_74 KVX10_NAMES_73, m73
#define KVX10_NAMES_75 KVX10_NAMES_74, m74
#define KVX10_NAMES_76 KVX10_NAMES_75, m75
#define KVX10_NAMES_77 KVX10_NAMES_76, m76
#define KVX10_NAMES_78 KVX10_NAMES_77, m77
#define KVX10_NAMES_79 KVX10_NAMES_78, m78
#define KVX10_NAMES_80 KVX10_NAMES_79, m79
#define KVX10_NAMES_81 KVX10_NAMES_80, m80
#define KVX10_NAMES_82 KVX10_NAMES_81, m81
#define KVX10_NAMES_83 KVX10_NAMES_82, m82
#define KVX10_NAMES_84 KVX10_NAMES_83, m83
#define KVX10_NAMES_85 KVX10_NAMES_84, m84
#define KVX10_NAMES_86 KVX10_NAMES_85, m85
#define KVX10_NAMES_87 KVX10_NAMES_86, m86
#define KVX10_NAMES_88 KVX10_NAMES_87, m87
#define KVX10_NAMES_89 KVX10_NAMES_88, m88
#define KVX10_NAMES_90 KVX10_NAMES_89, m89
#define KVX10_NAMES_91 KVX10_NAMES_90, m90
#define KVX10_NAMES_92 KVX10_NAMES_91, m91
#define KVX10_NAMES_93 KVX10_NAMES_92, m92
#define KVX10_NAMES_94 KVX10_NAMES_93, m93
#define KVX10_NAMES_95 KVX10_NAMES_94, m94
#define KVX10_NAMES_96 KVX10_NAMES_95, m95
#define KVX10_NAMES_97 KVX10_NAMES_96, m96
#define KVX10_NAMES_98 KVX10_NAMES_97, m97
#define KVX10_NAMES_99 KVX10_NAMES_98, m98
#define KVX10_NAMES_100 KVX10_NAMES_99, m99
#define KVX10_NAMES_101 KVX10_NAMES_100, m100
#define KVX10_NAMES_102 KVX10_NAMES_101, m101
#define KVX10_NAMES_103 KVX10_NAMES_102, m102
#define KVX10_NAMES_104 KVX10_NAMES_103, m103
#define KVX10_NAMES_105 KVX10_NAMES_104, m104
#define KVX10_NAMES_106 KVX10_NAMES_105, m105
#define KVX10_NAMES_107 KVX10_NAMES_106, m106
#define KVX10_NAMES_108 KVX10_NAMES_107, m107
#define KVX10_NAMES_109 KVX10_NAMES_108, m108
#define KVX10_NAMES_110 KVX10_NAMES_109, m109
#define KVX10_NAMES_111 KVX10_NAMES_110, m110
#define KVX10_NAMES_112 KVX10_NAMES_111, m111
#define KVX10_NAMES_113 KVX10_NAMES_112, m112
#define KVX10_NAMES_114 KVX10_NAMES_113, m113
#define KVX10_NAMES_115 KVX10_NAMES_114, m114
#define KVX10_NAMES_116 KVX10_NAMES_115, m115
#define KVX10_NAMES_117 KVX10_NAMES_116, m116
#define KVX10_NAMES_118 KVX10_NAMES_117, m117
#define KVX10_NAMES_119 KVX10_NAMES_118, m118
#define KVX10_NAMES_120 KVX10_NAMES_119, m119
#define KVX10_NAMES_121 KVX10_NAMES_120, m120
#define KVX10_NAMES_122 KVX10_NAMES_121, m121
#define KVX10_NAMES_123 KVX10_NAMES_122, m122
#define KVX10_NAMES_124 KVX10_NAMES_123, m123
#define KVX10_NAMES_125 KVX10_NAMES_124, m124
#define KVX10_NAMES_126 KVX10_NAMES_125, m125
#define KVX10_NAMES_127 KVX10_NAMES_126, m126
// The last name is m127, for the member at index 127. This list has to reach as far as the brace
// lists do: a count that takes_braces can confirm but tie_members cannot bind would leave an
// instance counted but without names.
#define KVX10_NAMES_128 KVX10_NAMES_127, m127

/// Whether `T` can be initialised from `n` empty braces: each takes one member, also an array.
template <class T, std::size_t n>
consteval bool takes_braces() {
  if constexpr (n == 0) {
    // Zero braces need no test. This gives the search in member_count a lower bound that holds for
    // each type before anything has been tried.
    return true;
  } else if constexpr (n == 1) {
    // The requires expression turns an initialisation that does not compile into false instead of
    // an error, which works because T is a template parameter. Nothing is constructed: the
    // expression is only checked, so default member values and constructors have no effect at
    // compile time or later.
    return requires { T{KVX10_BRACES_1}; };
  } else if constexpr (n == 2) {
    // Fewer braces than members also pass, since an aggregate initialises the remaining members by
    // itself. For a type with three members the answers for 1, 2 and 3 are true and from 4 on
    // false. This single change from true to false is what allows member_count to halve its range
    // instead of trying each number.
    return requires { T{KVX10_BRACES_2}; };
  } else if constexpr (n == 3) {
    // A structure of a bool, an array of four floats and an int passes here and fails at four. The
    // second pair of braces initialises the whole array; plain values without braces could have
    // been spread over its elements, and the count would have come out as six.
    return requires { T{KVX10_BRACES_3}; };
  } else if constexpr (n == 4) {
    // A member that is itself a structure likewise takes one pair, so its inner members are not
    // counted. Their names do not appear among those of the instance either.
    return requires { T{KVX10_BRACES_4}; };
  } else if constexpr (n == 5) {
    return requires { T{KVX10_BRACES_5}; };
  } else if constexpr (n == 6) {
    return requires { T{KVX10_BRACES_6}; };
  } else if constexpr (n == 7) {
    return requires { T{KVX10_BRACES_7}; };
  } else if constexpr (n == 8) {
    // A base class would take a pair of braces of its own, although it is no member. The count
    // would then no longer be the number of members, so an instance has to declare its members
    // directly.
    return requires { T{KVX10_BRACES_8}; };
  } else if constexpr (n == 9) {
    return requires { T{KVX10_BRACES_9}; };
  } else if constexpr (n == 10) {
    return requires { T{KVX10_BRACES_10}; };
  } else if constexpr (n == 11) {
    return requires { T{KVX10_BRACES_11}; };
  } else if constexpr (n == 12) {
    return requires { T{KVX10_BRACES_12}; };
  } else if constexpr (n == 13) {
    return requires { T{KVX10_BRACES_13}; };
  } else if constexpr (n == 14) {
    return requires { T{KVX10_BRACES_14}; };
  } else if constexpr (n == 15) {
    return requires { T{KVX10_BRACES_15}; };
  } else if constexpr (n == 16) {
    // Each member must be able to start from empty braces. A reference to something not const
    // cannot, nor can a class without a default constructor or with an explicit one; any number of
    // braces that reaches such a member answers false.
    return requires { T{KVX10_BRACES_16}; };
  } else if constexpr (n == 17) {
    return requires { T{KVX10_BRACES_17}; };
  } else if constexpr (n == 18) {
    return requires { T{KVX10_BRACES_18}; };
  } else if constexpr (n == 19) {
    return requires { T{KVX10_BRACES_19}; };
  } else if constexpr (n == 20) {
    return requires { T{KVX10_BRACES_20}; };
  } else if constexpr (n == 21) {
    return requires { T{KVX10_BRACES_21}; };
  } else if constexpr (n == 22) {
    return requires { T{KVX10_BRACES_22}; };
  } else if constexpr (n == 23) {
    return requires { T{KVX10_BRACES_23}; };
  } else if constexpr (n == 24) {
    return requires { T{KVX10_BRACES_24}; };
  } else if constexpr (n == 25) {
    return requires { T{KVX10_BRACES_25}; };
  } else if constexpr (n == 26) {
    return requires { T{KVX10_BRACES_26}; };
  } else if constexpr (n == 27) {
    return requires { T{KVX10_BRACES_27}; };
  } else if constexpr (n == 28) {
    return requires { T{KVX10_BRACES_28}; };
  } else if constexpr (n == 29) {
    return requires { T{KVX10_BRACES_29}; };
  } else if constexpr (n == 30) {
    return requires { T{KVX10_BRACES_30}; };
  } else if constexpr (n == 31) {
    return requires { T{KVX10_BRACES_31}; };
  } else if constexpr (n == 32) {
    // Tried second for a type that refuses 64 braces. Since n is a template parameter, only the
    // branch that matches is instantiated; the other rungs are discarded and cost no check of the
    // type.
    return requires { T{KVX10_BRACES_32}; };
  } else if constexpr (n == 33) {
    return requires { T{KVX10_BRACES_33}; };
  } else if constexpr (n == 34) {
    return requires { T{KVX10_BRACES_34}; };
  } else if constexpr (n == 35) {
    return requires { T{KVX10_BRACES_35}; };
  } else if constexpr (n == 36) {
    return requires { T{KVX10_BRACES_36}; };
  } else if constexpr (n == 37) {
    return requires { T{KVX10_BRACES_37}; };
  } else if constexpr (n == 38) {
    return requires { T{KVX10_BRACES_38}; };
  } else if constexpr (n == 39) {
    return requires { T{KVX10_BRACES_39}; };
  } else if constexpr (n == 40) {
    return requires { T{KVX10_BRACES_40}; };
  } else if constexpr (n == 41) {
    return requires { T{KVX10_BRACES_41}; };
  } else if constexpr (n == 42) {
    return requires { T{KVX10_BRACES_42}; };
  } else if constexpr (n == 43) {
    return requires { T{KVX10_BRACES_43}; };
  } else if constexpr (n == 44) {
    return requires { T{KVX10_BRACES_44}; };
  } else if constexpr (n == 45) {
    return requires { T{KVX10_BRACES_45}; };
  } else if constexpr (n == 46) {
    return requires { T{KVX10_BRACES_46}; };
  } else if constexpr (n == 47) {
    return requires { T{KVX10_BRACES_47}; };
  } else if constexpr (n == 48) {
    return requires { T{KVX10_BRACES_48}; };
  } else if constexpr (n == 49) {
    return requires { T{KVX10_BRACES_49}; };
  } else if constexpr (n == 50) {
    return requires { T{KVX10_BRACES_50}; };
  } else if constexpr (n == 51) {
    return requires { T{KVX10_BRACES_51}; };
  } else if constexpr (n == 52) {
    return requires { T{KVX10_BRACES_52}; };
  } else if constexpr (n == 53) {
    return requires { T{KVX10_BRACES_53}; };
  } else if constexpr (n == 54) {
    return requires { T{KVX10_BRACES_54}; };
  } else if constexpr (n == 55) {
    return requires { T{KVX10_BRACES_55}; };
  } else if constexpr (n == 56) {
    return requires { T{KVX10_BRACES_56}; };
  } else if constexpr (n == 57) {
    return requires { T{KVX10_BRACES_57}; };
  } else if constexpr (n == 58) {
    return requires { T{KVX10_BRACES_58}; };
  } else if constexpr (n == 59) {
    return requires { T{KVX10_BRACES_59}; };
  } else if constexpr (n == 60) {
    return requires { T{KVX10_BRACES_60}; };
  } else if constexpr (n == 61) {
    return requires { T{KVX10_BRACES_61}; };
  } else if constexpr (n == 62) {
    return requires { T{KVX10_BRACES_62}; };
  } else if constexpr (n == 63) {
    return requires { T{KVX10_BRACES_63}; };
  } else if constexpr (n == 64) {
    // The first rung that the search asks about, whatever the type: the middle of 0 and 129,
    // rounded down, is 64. The answer decides whether the next question is 32 or 96.
    return requires { T{KVX10_BRACES_64}; };
  } else if constexpr (n == 65) {
    return requires { T{KVX10_BRACES_65}; };
  } else if constexpr (n == 66) {
    return requires { T{KVX10_BRACES_66}; };
  } else if constexpr (n == 67) {
    return requires { T{KVX10_BRACES_67}; };
  } else if constexpr (n == 68) {
    return requires { T{KVX10_BRACES_68}; };
  } else if constexpr (n == 69) {
    return requires { T{KVX10_BRACES_69}; };
  } else if constexpr (n == 70) {
    return requires { T{KVX10_BRACES_70}; };
  } else if constexpr (n == 71) {
    return requires { T{KVX10_BRACES_71}; };
  } else if constexpr (n == 72) {
    return requires { T{KVX10_BRACES_72}; };
  } else if constexpr (n == 73) {
    return requires { T{KVX10_BRACES_73}; };
  } else if constexpr (n == 74) {
    return requires { T{KVX10_BRACES_74}; };
  } else if constexpr (n == 75) {
    return requires { T{KVX10_BRACES_75}; };
  } else if constexpr (n == 76) {
    return requires { T{KVX10_BRACES_76}; };
  } else if constexpr (n == 77) {
    return requires { T{KVX10_BRACES_77}; };
  } else if constexpr (n == 78) {
    return requires { T{KVX10_BRACES_78}; };
  } else if constexpr (n == 79) {
    return requires { T{KVX10_BRACES_79}; };
  } else if constexpr (n == 80) {
    return requires { T{KVX10_BRACES_80}; };
  } else if constexpr (n == 81) {
    return requires { T{KVX10_BRACES_81}; };
  } else if constexpr (n == 82) {
    return requires { T{KVX10_BRACES_82}; };
  } else if constexpr (n == 83) {
    return requires { T{KVX10_BRACES_83}; };
  } else if constexpr (n == 84) {
    return requires { T{KVX10_BRACES_84}; };
  } else if constexpr (n == 85) {
    return requires { T{KVX10_BRACES_85}; };
  } else if constexpr (n == 86) {
    return requires { T{KVX10_BRACES_86}; };
  } else if constexpr (n == 87) {
    return requires { T{KVX10_BRACES_87}; };
  } else if constexpr (n == 88) {
    return requires { T{KVX10_BRACES_88}; };
  } else if constexpr (n == 89) {
    return requires { T{KVX10_BRACES_89}; };
  } else if constexpr (n == 90) {
    return requires { T{KVX10_BRACES_90}; };
  } else if constexpr (n == 91) {
    return requires { T{KVX10_BRACES_91}; };
  } else if constexpr (n == 92) {
    return requires { T{KVX10_BRACES_92}; };
  } else if constexpr (n == 93) {
    return requires { T{KVX10_BRACES_93}; };
  } else if constexpr (n == 94) {
    return requires { T{KVX10_BRACES_94}; };
  } else if constexpr (n == 95) {
    return requires { T{KVX10_BRACES_95}; };
  } else if constexpr (n == 96) {
    // Tried second for a type that takes 64 braces, being the middle of 64 and 129. A type with
    // 100 members passes here and goes on to 112, which it refuses.
    return requires { T{KVX10_BRACES_96}; };
  } else if constexpr (n == 97) {
    return requires { T{KVX10_BRACES_97}; };
  } else if constexpr (n == 98) {
    return requires { T{KVX10_BRACES_98}; };
  } else if constexpr (n == 99) {
    return requires { T{KVX10_BRACES_99}; };
  } else if constexpr (n == 100) {
    return requires { T{KVX10_BRACES_100}; };
  } else if constexpr (n == 101) {
    return requires { T{KVX10_BRACES_101}; };
  } else if constexpr (n == 102) {
    return requires { T{KVX10_BRACES_102}; };
  } else if constexpr (n == 103) {
    return requires { T{KVX10_BRACES_103}; };
  } else if constexpr (n == 104) {
    return requires { T{KVX10_BRACES_104}; };
  } else if constexpr (n == 105) {
    return requires { T{KVX10_BRACES_105}; };
  } else if constexpr (n == 106) {
    return requires { T{KVX10_BRACES_106}; };
  } else if constexpr (n == 107) {
    return requires { T{KVX10_BRACES_107}; };
  } else if constexpr (n == 108) {
    return requires { T{KVX10_BRACES_108}; };
  } else if constexpr (n == 109) {
    return requires { T{KVX10_BRACES_109}; };
  } else if constexpr (n == 110) {
    return requires { T{KVX10_BRACES_110}; };
  } else if constexpr (n == 111) {
    return requires { T{KVX10_BRACES_111}; };
  } else if constexpr (n == 112) {
    return requires { T{KVX10_BRACES_112}; };
  } else if constexpr (n == 113) {
    return requires { T{KVX10_BRACES_113}; };
  } else if constexpr (n == 114) {
    return requires { T{KVX10_BRACES_114}; };
  } else if constexpr (n == 115) {
    return requires { T{KVX10_BRACES_115}; };
  } else if constexpr (n == 116) {
    return requires { T{KVX10_BRACES_116}; };
  } else if constexpr (n == 117) {
    return requires { T{KVX10_BRACES_117}; };
  } else if constexpr (n == 118) {
    return requires { T{KVX10_BRACES_118}; };
  } else if constexpr (n == 119) {
    return requires { T{KVX10_BRACES_119}; };
  } else if constexpr (n == 120) {
    return requires { T{KVX10_BRACES_120}; };
  } else if constexpr (n == 121) {
    return requires { T{KVX10_BRACES_121}; };
  } else if constexpr (n == 122) {
    return requires { T{KVX10_BRACES_122}; };
  } else if constexpr (n == 123) {
    return requires { T{KVX10_BRACES_123}; };
  } else if constexpr (n == 124) {
    return requires { T{KVX10_BRACES_124}; };
  } else if constexpr (n == 125) {
    return requires { T{KVX10_BRACES_125}; };
  } else if constexpr (n == 126) {
    return requires { T{KVX10_BRACES_126}; };
  } else if constexpr (n == 127) {
    return requires { T{KVX10_BRACES_127}; };
  } else if constexpr (n == 128) {
    // The largest number of braces that can become a count. An instance with exactly 128 members
    // passes here and fails on the next rung, and so is still accepted.
    return requires { T{KVX10_BRACES_128}; };
  } else if constexpr (n == 129) {
    // One pair more than max_members, asked only by the static assertion in member_count. Without
    // this rung the final branch would answer false for 129, the assertion would hold for each
    // type, and an instance with 130 members would be taken for one with 128. The error would then
    // come from the structured binding and not say what to change.
    return requires { T{KVX10_BRACES_128, {}}; };
  } else {
    // Not reached from member_count, which asks for at most max_members + 1. A larger max_members
    // without the matching rungs would end here, and types with that many members would seem to
    // refuse the braces.
    return false;
  }
}

/// References to the `n` members of `t`, in their order.
template <std::size_t n, class T>
constexpr auto tie_members(T& t) {
  if constexpr (n == 0) {
    // A structured binding must introduce at least one name, so a type without members needs this
    // branch. It yields an empty tuple, from which names_of makes an empty array.
    return std::tie();
  } else if constexpr (n == 1) {
    // The binding is a reference, so its names stand for the members of the caller's object and
    // not for those of a copy. That matters twice: member_at hands out members that can be
    // written, and names_of needs the addresses of the members of declared_instance itself.
    auto& [KVX10_NAMES_1] = t;
    // Each branch returns a tuple of another type. The deduced return type allows this because the
    // discarded branches of an if constexpr take no part in the deduction.
    return std::tie(KVX10_NAMES_1);
  } else if constexpr (n == 2) {
    // The number of names must match the number of members exactly; both too few and too many are
    // compile errors. So n has to be what member_count finds for the type, as both callers ensure,
    // and cannot be used to tie only the first members.
    auto& [KVX10_NAMES_2] = t;
    // The tuple is returned by value, but it holds references into t. It may be used as long as
    // the object t lives and must not be kept beyond that.
    return std::tie(KVX10_NAMES_2);
  } else if constexpr (n == 3) {
    // For a structure with a bool, a float and an array of four ints, m0, m1 and m2 name them in
    // this order. The result is a tuple of a reference to bool, a reference to float and a
    // reference to the whole array. The ladder of fixed lists stands in for a binding with a
    // variable number of names.
    auto& [KVX10_NAMES_3] = t;
    // std::tie keeps references, where std::make_tuple would copy the values and turn an array
    // into a pointer. The addresses would then lead to the copies, and no member name could be
    // read from them.
    return std::tie(KVX10_NAMES_3);
  } else if constexpr (n == 4) {
    auto& [KVX10_NAMES_4] = t;
    return std::tie(KVX10_NAMES_4);
  } else if constexpr (n == 5) {
    auto& [KVX10_NAMES_5] = t;
    return std::tie(KVX10_NAMES_5);
  } else if constexpr (n == 6) {
    auto& [KVX10_NAMES_6] = t;
    return std::tie(KVX10_NAMES_6);
  } else if constexpr (n == 7) {
    auto& [KVX10_NAMES_7] = t;
    return std::tie(KVX10_NAMES_7);
  } else if constexpr (n == 8) {
    auto& [KVX10_NAMES_8] = t;
    return std::tie(KVX10_NAMES_8);
  } else if constexpr (n == 9) {
    auto& [KVX10_NAMES_9] = t;
    return std::tie(KVX10_NAMES_9);
  } else if constexpr (n == 10) {
    auto& [KVX10_NAMES_10] = t;
    return std::tie(KVX10_NAMES_10);
  } else if constexpr (n == 11) {
    // For a const object T is deduced as const, and the binding carries this on to the members.
    // The tuple then holds references to const, so a const instance cannot be changed through it.
    auto& [KVX10_NAMES_11] = t;
    return std::tie(KVX10_NAMES_11);
  } else if constexpr (n == 12) {
    auto& [KVX10_NAMES_12] = t;
    return std::tie(KVX10_NAMES_12);
  } else if constexpr (n == 13) {
    auto& [KVX10_NAMES_13] = t;
    return std::tie(KVX10_NAMES_13);
  } else if constexpr (n == 14) {
    auto& [KVX10_NAMES_14] = t;
    return std::tie(KVX10_NAMES_14);
  } else if constexpr (n == 15) {
    auto& [KVX10_NAMES_15] = t;
    return std::tie(KVX10_NAMES_15);
  } else if constexpr (n == 16) {
    auto& [KVX10_NAMES_16] = t;
    return std::tie(KVX10_NAMES_16);
  } else if constexpr (n == 17) {
    auto& [KVX10_NAMES_17] = t;
    return std::tie(KVX10_NAMES_17);
  } else if constexpr (n == 18) {
    auto& [KVX10_NAMES_18] = t;
    return std::tie(KVX10_NAMES_18);
  } else if constexpr (n == 19) {
    auto& [KVX10_NAMES_19] = t;
    return std::tie(KVX10_NAMES_19);
  } else if constexpr (n == 20) {
    auto& [KVX10_NAMES_20] = t;
    return std::tie(KVX10_NAMES_20);
  } else if constexpr (n == 21) {
    auto& [KVX10_NAMES_21] = t;
    return std::tie(KVX10_NAMES_21);
  } else if constexpr (n == 22) {
    auto& [KVX10_NAMES_22] = t;
    return std::tie(KVX10_NAMES_22);
  } else if constexpr (n == 23) {
    auto& [KVX10_NAMES_23] = t;
    return std::tie(KVX10_NAMES_23);
  } else if constexpr (n == 24) {
    auto& [KVX10_NAMES_24] = t;
    return std::tie(KVX10_NAMES_24);
  } else if constexpr (n == 25) {
    auto& [KVX10_NAMES_25] = t;
    return std::tie(KVX10_NAMES_25);
  } else if constexpr (n == 26) {
    auto& [KVX10_NAMES_26] = t;
    return std::tie(KVX10_NAMES_26);
  } else if constexpr (n == 27) {
    auto& [KVX10_NAMES_27] = t;
    return std::tie(KVX10_NAMES_27);
  } else if constexpr (n == 28) {
    auto& [KVX10_NAMES_28] = t;
    return std::tie(KVX10_NAMES_28);
  } else if constexpr (n == 29) {
    auto& [KVX10_NAMES_29] = t;
    return std::tie(KVX10_NAMES_29);
  } else if constexpr (n == 30) {
    auto& [KVX10_NAMES_30] = t;
    return std::tie(KVX10_NAMES_30);
  } else if constexpr (n == 31) {
    auto& [KVX10_NAMES_31] = t;
    return std::tie(KVX10_NAMES_31);
  } else if constexpr (n == 32) {
    auto& [KVX10_NAMES_32] = t;
    return std::tie(KVX10_NAMES_32);
  } else if constexpr (n == 33) {
    auto& [KVX10_NAMES_33] = t;
    // Each branch is a scope of its own, so m0 and its successors can be introduced anew in each
    // rung.
    return std::tie(KVX10_NAMES_33);
  } else if constexpr (n == 34) {
    auto& [KVX10_NAMES_34] = t;
    return std::tie(KVX10_NAMES_34);
  } else if constexpr (n == 35) {
    auto& [KVX10_NAMES_35] = t;
    return std::tie(KVX10_NAMES_35);
  } else if constexpr (n == 36) {
    auto& [KVX10_NAMES_36] = t;
    return std::tie(KVX10_NAMES_36);
  } else if constexpr (n == 37) {
    auto& [KVX10_NAMES_37] = t;
    return std::tie(KVX10_NAMES_37);
  } else if constexpr (n == 38) {
    auto& [KVX10_NAMES_38] = t;
    return std::tie(KVX10_NAMES_38);
  } else if constexpr (n == 39) {
    auto& [KVX10_NAMES_39] = t;
    return std::tie(KVX10_NAMES_39);
  } else if constexpr (n == 40) {
    auto& [KVX10_NAMES_40] = t;
    return std::tie(KVX10_NAMES_40);
  } else if constexpr (n == 41) {
    auto& [KVX10_NAMES_41] = t;
    return std::tie(KVX10_NAMES_41);
  } else if constexpr (n == 42) {
    auto& [KVX10_NAMES_42] = t;
    return std::tie(KVX10_NAMES_42);
  } else if constexpr (n == 43) {
    auto& [KVX10_NAMES_43] = t;
    return std::tie(KVX10_NAMES_43);
  } else if constexpr (n == 44) {
    auto& [KVX10_NAMES_44] = t;
    return std::tie(KVX10_NAMES_44);
  } else if constexpr (n == 45) {
    auto& [KVX10_NAMES_45] = t;
    return std::tie(KVX10_NAMES_45);
  } else if constexpr (n == 46) {
    auto& [KVX10_NAMES_46] = t;
    return std::tie(KVX10_NAMES_46);
  } else if constexpr (n == 47) {
    auto& [KVX10_NAMES_47] = t;
    return std::tie(KVX10_NAMES_47);
  } else if constexpr (n == 48) {
    auto& [KVX10_NAMES_48] = t;
    return std::tie(KVX10_NAMES_48);
  } else if constexpr (n == 49) {
    // A binding reaches only members that are accessible here and that belong to one class, and it
    // does not accept an anonymous union. An instance with private members or such a union
    // therefore cannot be taken apart by this ladder.
    auto& [KVX10_NAMES_49] = t;
    return std::tie(KVX10_NAMES_49);
  } else if constexpr (n == 50) {
    auto& [KVX10_NAMES_50] = t;
    return std::tie(KVX10_NAMES_50);
  } else if constexpr (n == 51) {
    auto& [KVX10_NAMES_51] = t;
    return std::tie(KVX10_NAMES_51);
  } else if constexpr (n == 52) {
    auto& [KVX10_NAMES_52] = t;
    return std::tie(KVX10_NAMES_52);
  } else if constexpr (n == 53) {
    auto& [KVX10_NAMES_53] = t;
    return std::tie(KVX10_NAMES_53);
  } else if constexpr (n == 54) {
    auto& [KVX10_NAMES_54] = t;
    return std::tie(KVX10_NAMES_54);
  } else if constexpr (n == 55) {
    auto& [KVX10_NAMES_55] = t;
    return std::tie(KVX10_NAMES_55);
  } else if constexpr (n == 56) {
    auto& [KVX10_NAMES_56] = t;
    return std::tie(KVX10_NAMES_56);
  } else if constexpr (n == 57) {
    auto& [KVX10_NAMES_57] = t;
    return std::tie(KVX10_NAMES_57);
  } else if constexpr (n == 58) {
    auto& [KVX10_NAMES_58] = t;
    return std::tie(KVX10_NAMES_58);
  } else if constexpr (n == 59) {
    auto& [KVX10_NAMES_59] = t;
    return std::tie(KVX10_NAMES_59);
  } else if constexpr (n == 60) {
    auto& [KVX10_NAMES_60] = t;
    return std::tie(KVX10_NAMES_60);
  } else if constexpr (n == 61) {
    auto& [KVX10_NAMES_61] = t;
    return std::tie(KVX10_NAMES_61);
  } else if constexpr (n == 62) {
    auto& [KVX10_NAMES_62] = t;
    return std::tie(KVX10_NAMES_62);
  } else if constexpr (n == 63) {
    auto& [KVX10_NAMES_63] = t;
    return std::tie(KVX10_NAMES_63);
  } else if constexpr (n == 64) {
    auto& [KVX10_NAMES_64] = t;
    return std::tie(KVX10_NAMES_64);
  } else if constexpr (n == 65) {
    auto& [KVX10_NAMES_65] = t;
    // The list and the tie must carry the same number as the condition of the branch. A wrong
    // number would show only when a type with just this many members is used, since the templates
    // of the other rungs are never instantiated for it.
    return std::tie(KVX10_NAMES_65);
  } else if constexpr (n == 66) {
    auto& [KVX10_NAMES_66] = t;
    return std::tie(KVX10_NAMES_66);
  } else if constexpr (n == 67) {
    auto& [KVX10_NAMES_67] = t;
    return std::tie(KVX10_NAMES_67);
  } else if constexpr (n == 68) {
    auto& [KVX10_NAMES_68] = t;
    return std::tie(KVX10_NAMES_68);
  } else if constexpr (n == 69) {
    auto& [KVX10_NAMES_69] = t;
    return std::tie(KVX10_NAMES_69);
  } else if constexpr (n == 70) {
    auto& [KVX10_NAMES_70] = t;
    return std::tie(KVX10_NAMES_70);
  } else if constexpr (n == 71) {
    auto& [KVX10_NAMES_71] = t;
    return std::tie(KVX10_NAMES_71);
  } else if constexpr (n == 72) {
    auto& [KVX10_NAMES_72] = t;
    return std::tie(KVX10_NAMES_72);
  } else if constexpr (n == 73) {
    auto& [KVX10_NAMES_73] = t;
    return std::tie(KVX10_NAMES_73);
  } else if constexpr (n == 74) {
    auto& [KVX10_NAMES_74] = t;
    return std::tie(KVX10_NAMES_74);
  } else if constexpr (n == 75) {
    auto& [KVX10_NAMES_75] = t;
    return std::tie(KVX10_NAMES_75);
  } else if constexpr (n == 76) {
    auto& [KVX10_NAMES_76] = t;
    return std::tie(KVX10_NAMES_76);
  } else if constexpr (n == 77) {
    auto& [KVX10_NAMES_77] = t;
    return std::tie(KVX10_NAMES_77);
  } else if constexpr (n == 78) {
    auto& [KVX10_NAMES_78] = t;
    return std::tie(KVX10_NAMES_78);
  } else if constexpr (n == 79) {
    auto& [KVX10_NAMES_79] = t;
    return std::tie(KVX10_NAMES_79);
  } else if constexpr (n == 80) {
    auto& [KVX10_NAMES_80] = t;
    return std::tie(KVX10_NAMES_80);
  } else if constexpr (n == 81) {
    auto& [KVX10_NAMES_81] = t;
    return std::tie(KVX10_NAMES_81);
  } else if constexpr (n == 82) {
    auto& [KVX10_NAMES_82] = t;
    return std::tie(KVX10_NAMES_82);
  } else if constexpr (n == 83) {
    auto& [KVX10_NAMES_83] = t;
    return std::tie(KVX10_NAMES_83);
  } else if constexpr (n == 84) {
    auto& [KVX10_NAMES_84] = t;
    return std::tie(KVX10_NAMES_84);
  } else if constexpr (n == 85) {
    auto& [KVX10_NAMES_85] = t;
    return std::tie(KVX10_NAMES_85);
  } else if constexpr (n == 86) {
    auto& [KVX10_NAMES_86] = t;
    return std::tie(KVX10_NAMES_86);
  } else if constexpr (n == 87) {
    auto& [KVX10_NAMES_87] = t;
    return std::tie(KVX10_NAMES_87);
  } else if constexpr (n == 88) {
    auto& [KVX10_NAMES_88] = t;
    return std::tie(KVX10_NAMES_88);
  } else if constexpr (n == 89) {
    auto& [KVX10_NAMES_89] = t;
    return std::tie(KVX10_NAMES_89);
  } else if constexpr (n == 90) {
    auto& [KVX10_NAMES_90] = t;
    return std::tie(KVX10_NAMES_90);
  } else if constexpr (n == 91) {
    auto& [KVX10_NAMES_91] = t;
    return std::tie(KVX10_NAMES_91);
  } else if constexpr (n == 92) {
    auto& [KVX10_NAMES_92] = t;
    return std::tie(KVX10_NAMES_92);
  } else if constexpr (n == 93) {
    auto& [KVX10_NAMES_93] = t;
    return std::tie(KVX10_NAMES_93);
  } else if constexpr (n == 94) {
    auto& [KVX10_NAMES_94] = t;
    return std::tie(KVX10_NAMES_94);
  } else if constexpr (n == 95) {
    auto& [KVX10_NAMES_95] = t;
    return std::tie(KVX10_NAMES_95);
  } else if constexpr (n == 96) {
    auto& [KVX10_NAMES_96] = t;
    return std::tie(KVX10_NAMES_96);
  } else if constexpr (n == 97) {
    auto& [KVX10_NAMES_97] = t;
    return std::tie(KVX10_NAMES_97);
  } else if constexpr (n == 98) {
    // Members are bound in the order of their declaration. Moving a member within an instance
    // therefore changes its index, and an index has to be derived from the name through index_of
    // rather than written as a number.
    auto& [KVX10_NAMES_98] = t;
    return std::tie(KVX10_NAMES_98);
  } else if constexpr (n == 99) {
    auto& [KVX10_NAMES_99] = t;
    return std::tie(KVX10_NAMES_99);
  } else if constexpr (n == 100) {
    auto& [KVX10_NAMES_100] = t;
    return std::tie(KVX10_NAMES_100);
  } else if constexpr (n == 101) {
    auto& [KVX10_NAMES_101] = t;
    return std::tie(KVX10_NAMES_101);
  } else if constexpr (n == 102) {
    auto& [KVX10_NAMES_102] = t;
    return std::tie(KVX10_NAMES_102);
  } else if constexpr (n == 103) {
    auto& [KVX10_NAMES_103] = t;
    return std::tie(KVX10_NAMES_103);
  } else if constexpr (n == 104) {
    auto& [KVX10_NAMES_104] = t;
    return std::tie(KVX10_NAMES_104);
  } else if constexpr (n == 105) {
    auto& [KVX10_NAMES_105] = t;
    return std::tie(KVX10_NAMES_105);
  } else if constexpr (n == 106) {
    auto& [KVX10_NAMES_106] = t;
    return std::tie(KVX10_NAMES_106);
  } else if constexpr (n == 107) {
    auto& [KVX10_NAMES_107] = t;
    return std::tie(KVX10_NAMES_107);
  } else if constexpr (n == 108) {
    auto& [KVX10_NAMES_108] = t;
    return std::tie(KVX10_NAMES_108);
  } else if constexpr (n == 109) {
    auto& [KVX10_NAMES_109] = t;
    return std::tie(KVX10_NAMES_109);
  } else if constexpr (n == 110) {
    auto& [KVX10_NAMES_110] = t;
    return std::tie(KVX10_NAMES_110);
  } else if constexpr (n == 111) {
    auto& [KVX10_NAMES_111] = t;
    return std::tie(KVX10_NAMES_111);
  } else if constexpr (n == 112) {
    auto& [KVX10_NAMES_112] = t;
    return std::tie(KVX10_NAMES_112);
  } else if constexpr (n == 113) {
    auto& [KVX10_NAMES_113] = t;
    return std::tie(KVX10_NAMES_113);
  } else if constexpr (n == 114) {
    auto& [KVX10_NAMES_114] = t;
    return std::tie(KVX10_NAMES_114);
  } else if constexpr (n == 115) {
    auto& [KVX10_NAMES_115] = t;
    return std::tie(KVX10_NAMES_115);
  } else if constexpr (n == 116) {
    auto& [KVX10_NAMES_116] = t;
    return std::tie(KVX10_NAMES_116);
  } else if constexpr (n == 117) {
    auto& [KVX10_NAMES_117] = t;
    return std::tie(KVX10_NAMES_117);
  } else if constexpr (n == 118) {
    auto& [KVX10_NAMES_118] = t;
    return std::tie(KVX10_NAMES_118);
  } else if constexpr (n == 119) {
    auto& [KVX10_NAMES_119] = t;
    return std::tie(KVX10_NAMES_119);
  } else if constexpr (n == 120) {
    auto& [KVX10_NAMES_120] = t;
    return std::tie(KVX10_NAMES_120);
  } else if constexpr (n == 121) {
    auto& [KVX10_NAMES_121] = t;
    return std::tie(KVX10_NAMES_121);
  } else if constexpr (n == 122) {
    auto& [KVX10_NAMES_122] = t;
    return std::tie(KVX10_NAMES_122);
  } else if constexpr (n == 123) {
    auto& [KVX10_NAMES_123] = t;
    return std::tie(KVX10_NAMES_123);
  } else if constexpr (n == 124) {
    auto& [KVX10_NAMES_124] = t;
    return std::tie(KVX10_NAMES_124);
  } else if constexpr (n == 125) {
    auto& [KVX10_NAMES_125] = t;
    return std::tie(KVX10_NAMES_125);
  } else if constexpr (n == 126) {
    auto& [KVX10_NAMES_126] = t;
    return std::tie(KVX10_NAMES_126);
  } else if constexpr (n == 127) {
    auto& [KVX10_NAMES_127] = t;
    return std::tie(KVX10_NAMES_127);
  } else if constexpr (n == 128) {
    // The last rung. A larger n would match no branch, and the function would return nothing at
    // all. The search in member_count cannot give such a number, because its lower bound stays
    // below its starting upper bound of 129.
    auto& [KVX10_NAMES_128] = t;
    return std::tie(KVX10_NAMES_128);
  }
}
#undef KVX10_BRACES_1
#undef KVX10_BRACES_2
#undef KVX10_BRACES_3
#undef KVX10_BRACES_4
#undef KVX10_BRACES_5
#undef KVX10_BRACES_6
#undef KVX10_BRACES_7
#undef KVX10_BRACES_8
#undef KVX10_BRACES_9
#undef KVX10_BRACES_10
#undef KVX10_BRACES_11
#undef KVX10_BRACES_12
#undef KVX10_BRACES_13
#undef KVX10_BRACES_14
#undef KVX10_BRACES_15
#undef KVX10_BRACES_16
#undef KVX10_BRACES_17
#undef KVX10_BRACES_18
#undef KVX10_BRACES_19
#undef KVX10_BRACES_20
#undef KVX10_BRACES_21
#undef KVX10_BRACES_22
#undef KVX10_BRACES_23
#undef KVX10_BRACES_24
#undef KVX10_BRACES_25
#undef KVX10_BRACES_26
#undef KVX10_BRACES_27
#undef KVX10_BRACES_28
#undef KVX10_BRACES_29
#undef KVX10_BRACES_30
#undef KVX10_BRACES_31
#undef KVX10_BRACES_32
#undef KVX10_BRACES_33
#undef KVX10_BRACES_34
#undef KVX10_BRACES_35
#undef KVX10_BRACES_36
#undef KVX10_BRACES_37
#undef KVX10_BRACES_38
#undef KVX10_BRACES_39
#undef KVX10_BRACES_40
#undef KVX10_BRACES_41
#undef KVX10_BRACES_42
#undef KVX10_BRACES_43
#undef KVX10_BRACES_44
#undef KVX10_BRACES_45
#undef KVX10_BRACES_46
#undef KVX10_BRACES_47
#undef KVX10_BRACES_48
#undef KVX10_BRACES_49
#undef KVX10_BRACES_50
#undef KVX10_BRACES_51
#undef KVX10_BRACES_52
#undef KVX10_BRACES_53
#undef KVX10_BRACES_54
#undef KVX10_BRACES_55
#undef KVX10_BRACES_56
#undef KVX10_BRACES_57
#undef KVX10_BRACES_58
#undef KVX10_BRACES_59
#undef KVX10_BRACES_60
#undef KVX10_BRACES_61
#undef KVX10_BRACES_62
#undef KVX10_BRACES_63
#undef KVX10_BRACES_64
#undef KVX10_BRACES_65
#undef KVX10_BRACES_66
#undef KVX10_BRACES_67
#undef KVX10_BRACES_68
#undef KVX10_BRACES_69
#undef KVX10_BRACES_70
#undef KVX10_BRACES_71
#undef KVX10_BRACES_72
#undef KVX10_BRACES_73
#undef KVX10_BRACES_74
#undef KVX10_BRACES_75
#undef KVX10_BRACES_76
#undef KVX10_BRACES_77
#undef KVX10_BRACES_78
#undef KVX10_BRACES_79
#undef KVX10_BRACES_80
#undef KVX10_BRACES_81
#undef KVX10_BRACES_82
#undef KVX10_BRACES_83
#undef KVX10_BRACES_84
#undef KVX10_BRACES_85
#undef KVX10_BRACES_86
#undef KVX10_BRACES_87
#undef KVX10_BRACES_88
#undef KVX10_BRACES_89
#undef KVX10_BRACES_90
#undef KVX10_BRACES_91
#undef KVX10_BRACES_92
#undef KVX10_BRACES_93
#undef KVX10_BRACES_94
#undef KVX10_BRACES_95
#undef KVX10_BRACES_96
#undef KVX10_BRACES_97
#undef KVX10_BRACES_98
#undef KVX10_BRACES_99
#undef KVX10_BRACES_100
#undef KVX10_BRACES_101
#undef KVX10_BRACES_102
#undef KVX10_BRACES_103
#undef KVX10_BRACES_104
#undef KVX10_BRACES_105
#undef KVX10_BRACES_106
#undef KVX10_BRACES_107
#undef KVX10_BRACES_108
#undef KVX10_BRACES_109
#undef KVX10_BRACES_110
#undef KVX10_BRACES_111
#undef KVX10_BRACES_112
#undef KVX10_BRACES_113
#undef KVX10_BRACES_114
#undef KVX10_BRACES_115
#undef KVX10_BRACES_116
#undef KVX10_BRACES_117
#undef KVX10_BRACES_118
#undef KVX10_BRACES_119
#undef KVX10_BRACES_120
#undef KVX10_BRACES_121
#undef KVX10_BRACES_122
#undef KVX10_BRACES_123
#undef KVX10_BRACES_124
#undef KVX10_BRACES_125
#undef KVX10_BRACES_126
#undef KVX10_BRACES_127
#undef KVX10_BRACES_128
#undef KVX10_NAMES_1
#undef KVX10_NAMES_2
#undef KVX10_NAMES_3
#undef KVX10_NAMES_4
#undef KVX10_NAMES_5
#undef KVX10_NAMES_6
#undef KVX10_NAMES_7
#undef KVX10_NAMES_8
#undef KVX10_NAMES_9
#undef KVX10_NAMES_10
#undef KVX10_NAMES_11
#undef KVX10_NAMES_12
#undef KVX10_NAMES_13
#undef KVX10_NAMES_14
#undef KVX10_NAMES_15
#undef KVX10_NAMES_16
#undef KVX10_NAMES_17
#undef KVX10_NAMES_18
#undef KVX10_NAMES_19
#undef KVX10_NAMES_20
#undef KVX10_NAMES_21
#undef KVX10_NAMES_22
#undef KVX10_NAMES_23
#undef KVX10_NAMES_24
#undef KVX10_NAMES_25
#undef KVX10_NAMES_26
#undef KVX10_NAMES_27
#undef KVX10_NAMES_28
#undef KVX10_NAMES_29
#undef KVX10_NAMES_30
#undef KVX10_NAMES_31
#undef KVX10_NAMES_32
#undef KVX10_NAMES_33
#undef KVX10_NAMES_34
#undef KVX10_NAMES_35
#undef KVX10_NAMES_36
#undef KVX10_NAMES_37
#undef KVX10_NAMES_38
#undef KVX10_NAMES_39
#undef KVX10_NAMES_40
#undef KVX10_NAMES_41
#undef KVX10_NAMES_42
#undef KVX10_NAMES_43
#undef KVX10_NAMES_44
#undef KVX10_NAMES_45
#undef KVX10_NAMES_46
#undef KVX10_NAMES_47
#undef KVX10_NAMES_48
#undef KVX10_NAMES_49
#undef KVX10_NAMES_50
#undef KVX10_NAMES_51
#undef KVX10_NAMES_52
#undef KVX10_NAMES_53
#undef KVX10_NAMES_54
#undef KVX10_NAMES_55
#undef KVX10_NAMES_56
#undef KVX10_NAMES_57
#undef KVX10_NAMES_58
#undef KVX10_NAMES_59
#undef KVX10_NAMES_60
#undef KVX10_NAMES_61
#undef KVX10_NAMES_62
#undef KVX10_NAMES_63
#undef KVX10_NAMES_64
#undef KVX10_NAMES_65
#undef KVX10_NAMES_66
#undef KVX10_NAMES_67
#undef KVX10_NAMES_68
#undef KVX10_NAMES_69
#undef KVX10_NAMES_70
#undef KVX10_NAMES_71
#undef KVX10_NAMES_72
#undef KVX10_NAMES_73
#undef KVX10_NAMES_74
#undef KVX10_NAMES_75
#undef KVX10_NAMES_76
#undef KVX10_NAMES_77
#undef KVX10_NAMES_78
#undef KVX10_NAMES_79
#undef KVX10_NAMES_80
#undef KVX10_NAMES_81
#undef KVX10_NAMES_82
#undef KVX10_NAMES_83
#undef KVX10_NAMES_84
#undef KVX10_NAMES_85
#undef KVX10_NAMES_86
#undef KVX10_NAMES_87
#undef KVX10_NAMES_88
#undef KVX10_NAMES_89
#undef KVX10_NAMES_90
#undef KVX10_NAMES_91
#undef KVX10_NAMES_92
#undef KVX10_NAMES_93
#undef KVX10_NAMES_94
#undef KVX10_NAMES_95
#undef KVX10_NAMES_96
#undef KVX10_NAMES_97
#undef KVX10_NAMES_98
#undef KVX10_NAMES_99
#undef KVX10_NAMES_100
#undef KVX10_NAMES_101
#undef KVX10_NAMES_102
#undef KVX10_NAMES_103
#undef KVX10_NAMES_104
#undef KVX10_NAMES_105
#undef KVX10_NAMES_106
#undef KVX10_NAMES_107
#undef KVX10_NAMES_108
#undef KVX10_NAMES_109
#undef KVX10_NAMES_110
#undef KVX10_NAMES_111
#undef KVX10_NAMES_112
#undef KVX10_NAMES_113
#undef KVX10_NAMES_114
#undef KVX10_NAMES_115
#undef KVX10_NAMES_116
#undef KVX10_NAMES_117
#undef KVX10_NAMES_118
#undef KVX10_NAMES_119
#undef KVX10_NAMES_120
#undef KVX10_NAMES_121
#undef KVX10_NAMES_122
#undef KVX10_NAMES_123
#undef KVX10_NAMES_124
#undef KVX10_NAMES_125
#undef KVX10_NAMES_126
#undef KVX10_NAMES_127
#undef KVX10_NAMES_128
// clang-format on

/// How many members `T` has: the most empty braces that it takes.
template <class T, std::size_t low = 0, std::size_t high = max_members + 1>
consteval std::size_t member_count() {
  // The search keeps two bounds: low braces are known to be taken, and high braces are taken to be
  // refused. Each step tests the middle and moves one bound there until the two are neighbours. A
  // type with 3 members is asked about 64, 32, 16, 8 and 4, which it refuses, then 2 and 3, which
  // it takes; the bounds are then 3 and 4, and the result is 3. No type needs more than eight
  // questions.
  if constexpr (high - low <= 1) {
    // The starting upper bound is assumed to be refused and is never tested on the way. A type
    // with more than max_members members would move low up to 128 and look like one with 128. The
    // check for one pair more closes this gap: a type with 129 members takes 129 braces, and one
    // with 200 does too. It stands in this branch so that it is made once, at the end of the
    // search.
    static_assert(!takes_braces<T, max_members + 1>(),
                  "an instance with this many members needs a larger max_members");
    return low;
  } else if constexpr (takes_braces<T, (low + high) / 2>()) {
    // The middle is taken, so the type has at least that many members. With 128 members this
    // branch is followed each time, through 64, 96, 112, 120, 124, 126, 127 and 128.
    return member_count<T, (low + high) / 2, high>();
  } else {
    // The middle is refused, so it becomes the new upper bound and stays out of the result. Since
    // the bounds are at least two apart here, the middle lies strictly between them, and the range
    // shrinks with each step.
    return member_count<T, low, (low + high) / 2>();
  }
}

/// Never defined: only the addresses of its members are taken. So `T` is declared at namespace
/// scope, as every instance is.
template <class T>
extern const T declared_instance;

// Each member address gives an instantiation of its own, whose signature text contains that
// address as the compiler spells it. The parameter's name is part of this text and name_in
// searches for it, so renaming it means changing the search there as well. Only constants can be
// arguments, which the address of a member of a namespace-scope object is.
template <auto* member>
consteval std::string_view signature() {
  // An extension of GCC and Clang, not standard C++. The text is a static array of the function,
  // so the view that is returned stays valid.
  return __PRETTY_FUNCTION__;
}

// Covers the ASCII characters of an identifier, by hand because std::isalnum cannot run at compile
// time and depends on the locale. A member name with other letters would be cut off at the last of
// them, as name_in walks backwards.
[[nodiscard]] consteval bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/// The member's name at the end of the argument's address in a signature: `…(&object.T::Name)]`
/// for GCC, `…[member = &object.Name]` for Clang.
[[nodiscard]] consteval std::string_view name_in(std::string_view signature) {
  // The text before the argument has to go first, because it holds the function's own parentheses,
  // and the search for the end would stop at them. If a compiler words its signatures differently
  // and the marker is not found, the prefix to remove is far too long, and the constant evaluation
  // fails instead of giving a wrong name.
  signature.remove_prefix(signature.find("member = "));
  // The first of the three characters ends the address: a closing parenthesis for GCC, a bracket
  // for Clang. Whatever a compiler adds after it, such as further entries behind a semicolon, is
  // left out.
  const std::size_t end = signature.find_first_of(")];");
  // The name is read backwards from its end, so the spelling of the object and its type before it
  // does not matter. In the text member = (&x.Fb::Execute)] the end is at 24; the walk stops at
  // the colon at 16 and leaves begin at 17. The same walk stops at the dot in Clang's form.
  std::size_t begin = end;
  while (begin > 0 && is_name_char(signature[begin - 1])) --begin;
  // With 17 and 24 this gives the seven characters of Execute. The view points into the
  // signature's text, so nothing is copied and the name lasts as long as that text.
  return signature.substr(begin, end - begin);
}

// The argument serves only to deduce the indices 0 to n-1; its value is not used. The number of
// indices is also the number of members that are bound, so the caller must pass a sequence as long
// as member_count finds.
template <class T, std::size_t... index>
consteval auto names_of(std::index_sequence<index...>) {
  // This can be a constant although the object is only declared: forming references to its members
  // needs its address and its type, while reading a value would need a definition. T must be
  // complete at this point, as its members are bound here.
  constexpr auto members = tie_members<sizeof...(index)>(declared_instance<T>);
  // The size is written out because an empty list would leave nothing to deduce it from, so a type
  // without members also works. The pack is expanded in rising order, and the name at position i
  // therefore belongs to the member that member_at finds at i.
  return std::array<std::string_view, sizeof...(index)>{
      name_in(signature<&std::get<index>(members)>())...};
}

/// The names of `T`'s members, in their order.
template <class T>
inline constexpr auto member_names = names_of<T>(std::make_index_sequence<member_count<T>()>{});

/// Where the member called `name` stands in `T`, or `member_count<T>()` if it has none.
template <class T>
[[nodiscard]] consteval std::size_t index_of(std::string_view name) {
  // The names are compared whole and with their case, from the first member on. For members
  // Execute, Done and Axis, the name Done gives 1 and Busy gives 3. The loop tests the bound
  // before it reads the element, which it must, since reading past the array would stop the
  // constant evaluation with an error. Member names of a class are unique, so the first match is
  // the only one.
  std::size_t index = 0;
  while (index < member_names<T>.size() && member_names<T>[index] != name) ++index;
  // The result for a missing name is one past the last valid index. Check it with has_member
  // before it is used as an index.
  return index;
}

// Because the answer is a constant, it can steer an if constexpr or a static assertion, also for a
// name that is put together or passed on as a string. For a type without members the answer is
// false for each name.
template <class T>
[[nodiscard]] consteval bool has_member(std::string_view name) {
  // Relies on index_of giving the number of members for a name that it does not find; the two must
  // be changed together.
  return index_of<T>(name) < member_names<T>.size();
}

/// The member of `t` that stands at `index`.
template <std::size_t index, class T>
[[nodiscard]] constexpr auto& member_at(T& t) {
  // For a const instance T is deduced as const; const is taken off for the count, so that both
  // forms share one search. The tuple keeps the const, and so does the reference that is returned.
  // The tuple itself ends with this line, but the reference leads to the member of t and stays
  // valid with it. An index past the last member does not compile, so a name that index_of did not
  // find cannot pass unnoticed.
  return std::get<index>(tie_members<member_count<std::remove_const_t<T>>()>(t));
}

}  // namespace kvx10::mc::reflection
