// Everything of the frame that a block needs every day. docs/library-frame.md shows it in use.
#pragma once

#include "frame/block/checks.hpp"
#include "frame/block/limits.hpp"
#include "frame/block/ownership.hpp"
#include "frame/block/skeleton.hpp"
#include "frame/locks.hpp"
#include "frame/transfer/list_transaction.hpp"
#include "frame/transfer/nc_action.hpp"
#include "frame/transfer/par_id_service.hpp"
#include "frame/transfer/request_block.hpp"
