#include "script/script_test_support.h"

#include "script/script_callback.h"
#include "script/script_registries.h"

SCRIPT_MEMBER_CALLBACK(TestScript, OnFire);
SCRIPT_MEMBER_CALLBACK(TestScript, OnOther);
SCRIPT_MEMBER_CALLBACK(TestScript, OnSpawn);
REGISTER_EXPRESSION_FACTORY(TestCondition)
REGISTER_EXPRESSION_FACTORY(TestEvent)
