#pragma once
// The head's skin for the body (CHuman::SetHeadSkin, run when a human takes
// its head): the head's bounds become 0.3 each way; the texture of the head
// model's full-detail head mesh ("us01_lod1_head", else "head"; of its
// materials the first whose flag word has bit 23 set and that has a
// texture, else its first) becomes the texture of the body's material named
// "skin", so that the body matches its head. Nothing more without a head
// node that carries a mesh.
class CHuman;
class CHumanHead;

void SetHeadSkin(CHumanHead* head, CHuman* body);
