object TestForm: TTestForm
  Caption = 'Test'
end
