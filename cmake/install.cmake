# What `cmake --install` lays out, and the package through which other projects find it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

foreach(part IN ITEMS platform shared mc host)
  set_target_properties(kvx10_${part} PROPERTIES EXPORT_NAME ${part})
endforeach()

install(TARGETS kvx10_platform kvx10_shared kvx10_mc kvx10_host
  EXPORT kvx10
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# Nothing links these two. The host finds them beside itself.
install(TARGETS kvx10man kvx10gdv)
install(DIRECTORY platform/include/ shared/include/ motion_library/include/ host/include/
  TYPE INCLUDE)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/kvx10)
install(EXPORT kvx10 NAMESPACE kvx10:: FILE kvx10Config.cmake DESTINATION ${package_folder})
write_basic_package_version_file(kvx10ConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kvx10ConfigVersion.cmake DESTINATION ${package_folder})
